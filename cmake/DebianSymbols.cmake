# The symbols file dpkg-gensymbols made, with the package that programs
# using the library are built with named after its first line.
file(STRINGS "${MADE}" lines)
list(POP_FRONT lines first)
set(text "${first}\n* Build-Depends-Package: ${DEVELOPMENT}\n")
foreach(line IN LISTS lines)
    string(APPEND text "${line}\n")
endforeach()
file(WRITE "${SYMBOLS}" "${text}")
