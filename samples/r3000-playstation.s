# PlayStation code for the names of --machine=playstation, the sample image
# samples/r3000-playstation.bin: an interrupt status read through the I/O
# base, a vertex through the GTE, the status register kept. List it with:
#
#   riduru s samples/r3000-playstation.bin c R3000 b 0x80010000 --machine=playstation
#
# A PlayStation is little-endian, and so is the image. Rebuild it after a
# change (Debian package binutils-mips-linux-gnu):
#
#   mips-linux-gnu-as -march=r3000 -EL -o playstation.o samples/r3000-playstation.s
#   mips-linux-gnu-ld -EL -e 0 -Ttext 0x80010000 -o playstation.elf playstation.o
#   mips-linux-gnu-objcopy -O binary -j .text playstation.elf samples/r3000-playstation.bin

    .set noreorder
    .set noat
    .text
    .globl transform
transform:
    mfc0    $t2, $12            # SR
    lui     $t0, 0x1f80         # the I/O ports
    lw      $t1, 0x1070($t0)    # I_STAT
    lwc2    $0, 0($a0)          # VXY0
    lwc2    $1, 4($a0)          # VZ0
    c2      0x0180001           # RTPS
    mfc2    $v0, $14            # SXY2
    c2      0x1400006           # NCLIP
    mfc2    $v1, $24            # MAC0
    swc2    $14, 0($a1)
    ctc2    $zero, $31          # FLAG
    sw      $zero, 0x1070($t0)  # acknowledge every interrupt
    jr      $ra
    mtc0    $t2, $12
