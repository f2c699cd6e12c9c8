# A small R3000 boot routine for the reset vector at 0xBFC00000, the sample
# image samples/r3000-boot.bin. List it with:
#
#   riduru s samples/r3000-boot.bin c R3000 b 0xBFC00000
#
# Rebuild the image after a change (Debian package binutils-mips-linux-gnu):
#
#   mips-linux-gnu-as -mips1 -EB -o boot.o samples/r3000-boot.s
#   mips-linux-gnu-ld -EB -e 0 -Ttext 0xbfc00000 -o boot.elf boot.o
#   mips-linux-gnu-objcopy -O binary -j .text boot.elf samples/r3000-boot.bin

    .set noreorder
    .set noat
    .text
    .globl _start
_start:
    mfc0    $8, $15             # processor id
    lui     $9, 0x0040          # status: boot exception vectors, interrupts off
    mtc0    $9, $12
    mtc0    $0, $13             # clear the cause register
    lui     $29, 0x801f         # stack near the top of 2 MiB of RAM
    ori     $29, $29, 0xfff0

    lui     $4, 0x8001          # clear 256 bytes of RAM at 0x80010000
    addiu   $5, $4, 0x0100
clear:
    sw      $0, 0($4)
    addiu   $4, $4, 4
    bne     $4, $5, clear
    nop

    jal     checksum            # sum the first 32 words of this ROM
    addiu   $6, $0, 32
    beq     $2, $0, halt        # a zero sum means a blank ROM
    lui     $7, 0x8001
    sw      $2, 0($7)           # keep the sum and the processor id
    sh      $8, 4($7)
    lbu     $10, 7($7)
    andi    $10, $10, 0x00ff
    sb      $10, 6($7)
    j       idle
    nop

halt:
    break
    j       halt
    nop

idle:
    lw      $11, 0($7)
    bgtz    $11, idle
    nop
    j       _start
    nop

# $2 = sum of $6 words from the start of the ROM.
checksum:
    lui     $3, 0xbfc0
    addu    $2, $0, $0
sum:
    lw      $12, 0($3)
    addiu   $6, $6, -1
    addu    $2, $2, $12
    bgtz    $6, sum
    addiu   $3, $3, 4
    jr      $31
    nop
