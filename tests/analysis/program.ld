/* One loadable, writable range from the first byte of code to the last of
 * data, zeroed data included, so that the raw image is the whole program.
 * The address is 0x00400000 unless -Ttext gives another. Code at the start
 * comes first: a program's .text.start, or the .text.hot that assembler
 * source puts before its first 16-byte boundary; data a program wants
 * first, .data.first. */
ENTRY(_start)
PHDRS
{
    image PT_LOAD FLAGS(7);
}
SECTIONS
{
    . = 0x00400000;
    .text : { *(.text.start) *(.text.hot) *(.text .text.*) } :image
    .rodata : { *(.rodata .rodata.*) } :image
    .data : { *(.data.first) *(.data .data.*) *(.bss .bss.*) *(COMMON) } :image
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.eh_frame) *(.gnu.attributes) *(.comment) *(.note*) }
}
