# The library for other programs: the public headers (include/riduru/) over
# the decoders, one set of objects made into a shared library with a
# versioned SONAME and a static one; the CMake package Riduru
# (Riduru::riduru, Riduru::riduru_static) and the pkg-config file riduru; and
# the Python module riduru (python/).
set(RIDURU_SOVERSION 0)
set(RIDURU_PROGRAM_PACKAGE riduru)
set(RIDURU_LIBRARY_PACKAGE libriduru${RIDURU_SOVERSION})
set(RIDURU_DEVELOPMENT_PACKAGE libriduru-dev)
set(RIDURU_PYTHON_PACKAGE python3-riduru)

add_library(riduru_shared SHARED ${RIDURU_LIBRARY_OBJECTS})
add_library(riduru_static STATIC ${RIDURU_LIBRARY_OBJECTS})
set_target_properties(riduru_shared PROPERTIES
    OUTPUT_NAME riduru EXPORT_NAME riduru VERSION ${PROJECT_VERSION} SOVERSION ${RIDURU_SOVERSION})
set_target_properties(riduru_static PROPERTIES
    OUTPUT_NAME riduru EXPORT_NAME riduru_static POSITION_INDEPENDENT_CODE ON)
foreach(target riduru_shared riduru_static)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
        $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_features(${target} PUBLIC cxx_std_20)
endforeach()
target_link_libraries(riduru_shared PRIVATE Threads::Threads)
target_link_libraries(riduru_static PUBLIC Threads::Threads)
add_library(Riduru::riduru ALIAS riduru_shared)
add_library(Riduru::riduru_static ALIAS riduru_static)

# Installed in two parts: the shared library alone (component library), and
# what a program is built with (development).
install(TARGETS riduru_shared EXPORT RiduruTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
riduru_install_stripped(${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:riduru_shared> library)
install(TARGETS riduru_static EXPORT RiduruTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
# The archive as Debian strips one: no debugging sections, .comment or .note,
# and no dates or owners in its index.
if(CMAKE_STRIP)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
                  --remove-section=.note --enable-deterministic-archives
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:riduru_static>\")"
            COMPONENT development)
endif()
install(DIRECTORY include/riduru DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
    FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/riduru/Version.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/riduru COMPONENT development)

set(RIDURU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Riduru)
install(EXPORT RiduruTargets NAMESPACE Riduru:: DESTINATION ${RIDURU_CMAKE_DIR} COMPONENT development)
include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/RiduruConfig.cmake.in ${PROJECT_BINARY_DIR}/RiduruConfig.cmake
    INSTALL_DESTINATION ${RIDURU_CMAKE_DIR})
# Until 1.0 a minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/RiduruConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/RiduruConfig.cmake ${PROJECT_BINARY_DIR}/RiduruConfigVersion.cmake
    DESTINATION ${RIDURU_CMAKE_DIR} COMPONENT development)

# The pkg-config file finds the prefix from where it lies, so that one file
# serves every prefix the tree is installed to.
file(RELATIVE_PATH RIDURU_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" RIDURU_PC_TO_PREFIX "${RIDURU_PC_TO_PREFIX}")
configure_file(cmake/riduru.pc.in ${PROJECT_BINARY_DIR}/riduru.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/riduru.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# Every package has its own copyright file and change log.
function(riduru_install_package_documents component)
    string(TOUPPER ${component} upper)
    install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/doc/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${RIDURU_${upper}_PACKAGE} COMPONENT ${component})
endfunction()
riduru_install_package_documents(library)

# The library package's symbols file: every exported symbol and the version
# that brought it, from which dpkg-shlibdeps gives a program that uses the
# library the least version it needs. Made from the built library where dpkg's
# tools are at hand.
find_program(RIDURU_DPKG_GENSYMBOLS dpkg-gensymbols)
if(RIDURU_DPKG_GENSYMBOLS)
    add_custom_command(OUTPUT debian-symbols
        COMMAND ${RIDURU_DPKG_GENSYMBOLS} -q -v${PROJECT_VERSION} -p${RIDURU_LIBRARY_PACKAGE}
                -e$<TARGET_FILE:riduru_shared> -O${PROJECT_BINARY_DIR}/debian-symbols.made
        COMMAND ${CMAKE_COMMAND} -DMADE=${PROJECT_BINARY_DIR}/debian-symbols.made
                -DSYMBOLS=${PROJECT_BINARY_DIR}/symbols -DDEVELOPMENT=${RIDURU_DEVELOPMENT_PACKAGE}
                -P ${PROJECT_SOURCE_DIR}/cmake/DebianSymbols.cmake
        COMMAND ${CMAKE_COMMAND} -E touch debian-symbols
        DEPENDS riduru_shared ${PROJECT_SOURCE_DIR}/cmake/DebianSymbols.cmake
        COMMENT "Listing the library's symbols for its package")
    add_custom_target(riduru_debian_symbols ALL DEPENDS debian-symbols)
    set(RIDURU_DEBIAN_SYMBOLS ${PROJECT_BINARY_DIR}/symbols)
endif()
riduru_install_package_documents(development)

option(RIDURU_BUILD_PYTHON "Build the Python module (needs pybind11 and the Python headers)" ON)
set(RIDURU_PYTHON_MODULE OFF)
if(RIDURU_BUILD_PYTHON)
    add_subdirectory(python)
endif()
