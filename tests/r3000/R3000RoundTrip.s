# Round trip through a real MIPS assembler: every instruction below is
# assembled for the R3000 with its floating-point unit, linked, and listed by
# riduru. The text after "#" is the mnemonic and operands riduru must give
# for that word with --complete; after " | " follows what the classic listing
# gives instead, where that differs. "@name" stands for the label riduru puts
# on the line of the symbol "name". Lines without "#" text are not
# instructions. Keep one instruction per line.

    .set noreorder
    .set noat
    .text
    .globl _start
_start:
top:
    nop                             # NOP
    sll     $2, $3, 1               # SLL R2, R3, $0001 | NOP
    sll     $31, $0, 31             # SLL R31, R0, $001f | NOP
    srl     $2, $3, 1               # SRL R2, R3, $0001
    sra     $2, $3, 31              # SRA R2, R3, $001f
    sllv    $2, $3, $4              # SLLV R2, R3, R4
    srlv    $2, $3, $4              # SRLV R2, R3, R4 | UNSPC Unknown Special (6, 0)
    srav    $5, $6, $7              # SRAV R5, R6, R7 | UNSPC Unknown Special (7, 0)
    jr      $31                     # JR R31
    jalr    $3                      # JALR R31, R3
    jalr    $5, $3                  # JALR R5, R3
    syscall                         # SYSCALL $00000 | UNSPC Unknown Special (4, 1)
    syscall 0x12345                 # SYSCALL $12345 | UNSPC Unknown Special (4, 1)
    break                           # BREAK $00000 | BREAK
    break   7                       # BREAK $01c00 | BREAK
    break   1023, 1023              # BREAK $fffff | BREAK
    mfhi    $2                      # MFHI R2
    mthi    $4                      # MTHI R4
    mflo    $6                      # MFLO R6
    mtlo    $7                      # MTLO R7
    mult    $4, $5                  # MULT R4, R5
    multu   $4, $5                  # MULTU R4, R5 | UNSPC Unknown Special (1, 3)
    div     $0, $4, $5              # DIV R4, R5
    divu    $0, $6, $7              # DIVU R6, R7
    add     $2, $3, $4              # ADD R2, R3, R4
    addu    $8, $9, $10             # ADDU R8, R9, R10
    sub     $11, $12, $13           # SUB R11, R12, R13
    subu    $14, $15, $16           # SUBU R14, R15, R16
    and     $17, $18, $19           # AND R17, R18, R19
    or      $20, $21, $22           # OR R20, R21, R22
    xor     $23, $24, $25           # XOR R23, R24, R25
    nor     $26, $27, $28           # NOR R26, R27, R28
    slt     $29, $30, $31           # SLT R29, R30, R31
    sltu    $1, $2, $3              # SLTU R1, R2, R3

back:
    bltz    $3, back                # BLTZ R3, @back
    bgez    $4, forward1            # BGEZ R4, @forward1
    .set mips2
    bgezl   $5, top                 # BGEZL R5, @top
    tltiu   $6, -16                 # TLTIU R6, $fff0
    .set mips0
    bltzal  $7, forward2            # BLTZAL R7, @forward2
    bgezal  $8, back                # BGEZAL R8, @back

    j       forward2                # J @forward2
    jal     subroutine              # JAL @subroutine
    beq     $3, $5, forward1        # BEQ R3, R5, @forward1
    bne     $9, $10, back           # BNE R9, R10, @back
    blez    $11, self               # BLEZ R11, @self
self:
    bgtz    $12, self               # BGTZ R12, @self
    addi    $5, $3, 0x124           # ADDI R5, R3, $0124
    addiu   $5, $3, -30138          # ADDIU R5, R3, $8a46
    slti    $6, $7, -1              # SLTI R6, R7, $ffff
    sltiu   $8, $9, 0x7fff          # SLTIU R8, R9, $7fff
    andi    $10, $11, 0x8a46        # ANDI R10, R11, $8a46
forward1:
    ori     $12, $13, 0xffff        # ORI R12, R13, $ffff
    xori    $14, $15, 0x1           # XORI R14, R15, $0001
    lui     $16, 0xbfc0             # LUI R16, $bfc0
    lb      $5, 0x124($3)           # LB R5, $0124(R3)
    lh      $5, 0x124($3)           # LH R5, $124(R3)
    lh      $5, -2($3)              # LH R5, $fffe(R3)
    lwl     $5, 3($3)               # LWL R5, $0003(R3)
    lw      $5, -4($29)             # LW R5, $fffc(R29)
    lbu     $5, 0x124($3)           # LBU R5, $0124(R3)
    lhu     $5, -30138($3)          # LHU R5, $8a46(R3)
    lwr     $5, 0($3)               # LWR R5, $0000(R3)
    sb      $6, 1($4)               # SB R6, $0001(R4)
    sh      $6, 0x124($4)           # SH R6, $0124(R4)
    swl     $6, 3($4)               # SWL R6, $0003(R4)
    sw      $31, 0x7ffc($29)        # SW R31, $7ffc(R29)
    swr     $6, 0($4)               # SWR R6, $0000(R4)
    lwc0    $7, 0x10($3)            # LWC0 R[7], $0010(R3) | TODO Unknown OpCode (0, 6)
    lwc1    $f4, 0x10($3)           # LWC1 R4, $0010(R3)
    lwc2    $1, 0($2)               # LWC2 R[1], $0000(R2) | TODO Unknown OpCode (2, 6)
    lwc3    $31, -8($30)            # LWC3 R[31], $fff8(R30) | TODO Unknown OpCode (3, 6)
    swc0    $8, 0x124($9)           # SWC0 R[8], $0124(R9) | TODO Unknown OpCode (0, 7)
    swc1    $f31, -8($3)            # SWC1 R31, $fff8(R3)
    swc2    $2, 4($5)               # SWC2 R[2], $0004(R5) | TODO Unknown OpCode (2, 7)
    swc3    $3, 0x7fff($6)          # SWC3 R[3], $7fff(R6) | TODO Unknown OpCode (3, 7)

forward2:
    mfc0    $5, $12                 # MFC0 R5, SR
    mfc0    $6, $0                  # MFC0 R6, Index
    mfc0    $7, $15                 # MFC0 R7, PRId
    mtc0    $5, $12                 # MTC0 R5, SR
    mtc0    $0, $13                 # MTC0 R0, Cause
    .set mips32
    mfc0    $5, $12, 2              # MFC0 R5, R12, 2
    mtc0    $6, $16, 7              # MTC0 R6, R16, 7
    .set mips0
    cfc0    $5, $12                 # CFC0 R5, R[12] | TODO COP0 Instruction TODO (2, 0)
    ctc0    $6, $3                  # CTC0 R6, R[3] | TODO COP0 Instruction TODO (6, 0)
    bc0f    back                    # BC0F @back | TODO COP0 Instruction TODO (0, 1)
    bc0t    cop0Target              # BC0T @cop0Target | TODO COP0 Instruction TODO (0, 1)
    rfe                             # RFE | EXCPT Reserved Instruction exception OpCode (0, 2)
    tlbr                            # TLBR | TODO COP0 rs=CO Instruction TODO (1, 0)
cop0Target:
    tlbwi                           # TLBWI | TODO COP0 rs=CO Instruction TODO (2, 0)
    tlbwr                           # TLBWR | TODO COP0 rs=CO Instruction TODO (6, 0)
    tlbp                            # TLBP | TODO COP0 rs=CO Instruction TODO (0, 1)

    mfc1    $5, $f12                # MFC1 R5, R[12]
    cfc1    $6, $31                 # CFC1 R6, R[31]
    mtc1    $7, $f0                 # MTC1 R7, R[0]
    ctc1    $8, $31                 # CTC1 R8, R[31]
    add.s   $f0, $f2, $f4           # ADD.S F0, F2, F4 | TODO COP1 Instruction TODO (0, 2)
    sub.s   $f6, $f8, $f10          # SUB.S F6, F8, F10 | TODO COP1 Instruction TODO (0, 2)
    mul.s   $f12, $f14, $f16        # MUL.S F12, F14, F16 | TODO COP1 Instruction TODO (0, 2)
    div.s   $f18, $f20, $f22        # DIV.S F18, F20, F22 | TODO COP1 Instruction TODO (0, 2)
    abs.s   $f0, $f2                # ABS.S F0, F2 | TODO COP1 Instruction TODO (0, 2)
    mov.s   $f4, $f6                # MOV.S F4, F6 | TODO COP1 Instruction TODO (0, 2)
    neg.s   $f8, $f10               # NEG.S F8, F10 | TODO COP1 Instruction TODO (0, 2)
    add.d   $f24, $f26, $f28        # ADD.D F24, F26, F28 | TODO COP1 Instruction TODO (1, 2)
    sub.d   $f30, $f0, $f2          # SUB.D F30, F0, F2 | TODO COP1 Instruction TODO (1, 2)
    mul.d   $f4, $f6, $f8           # MUL.D F4, F6, F8 | TODO COP1 Instruction TODO (1, 2)
    div.d   $f10, $f12, $f14        # DIV.D F10, F12, F14 | TODO COP1 Instruction TODO (1, 2)
    abs.d   $f16, $f18              # ABS.D F16, F18 | TODO COP1 Instruction TODO (1, 2)
    mov.d   $f20, $f22              # MOV.D F20, F22 | TODO COP1 Instruction TODO (1, 2)
    neg.d   $f24, $f26              # NEG.D F24, F26 | TODO COP1 Instruction TODO (1, 2)
    cvt.d.s $f2, $f12               # CVT.D.S F2, F12 | TODO COP1 Instruction TODO (0, 2)
    cvt.w.s $f14, $f16              # CVT.W.S F14, F16 | TODO COP1 Instruction TODO (0, 2)
    cvt.s.d $f18, $f4               # CVT.S.D F18, F4 | TODO COP1 Instruction TODO (1, 2)
    cvt.w.d $f20, $f6               # CVT.W.D F20, F6 | TODO COP1 Instruction TODO (1, 2)
    cvt.s.w $f22, $f24              # CVT.S.W F22, F24 | TODO COP1 Instruction TODO (4, 2)
    cvt.d.w $f8, $f26               # CVT.D.W F8, F26 | TODO COP1 Instruction TODO (4, 2)
    c.f.s $f0, $f30                 # C.F.S F0, F30 | TODO COP1 Instruction TODO (0, 2)
    c.un.s $f2, $f28                # C.UN.S F2, F28 | TODO COP1 Instruction TODO (0, 2)
    c.eq.s $f4, $f26                # C.EQ.S F4, F26 | TODO COP1 Instruction TODO (0, 2)
    c.ueq.s $f6, $f24               # C.UEQ.S F6, F24 | TODO COP1 Instruction TODO (0, 2)
    c.olt.s $f8, $f22               # C.OLT.S F8, F22 | TODO COP1 Instruction TODO (0, 2)
    c.ult.s $f10, $f20              # C.ULT.S F10, F20 | TODO COP1 Instruction TODO (0, 2)
    c.ole.s $f12, $f18              # C.OLE.S F12, F18 | TODO COP1 Instruction TODO (0, 2)
    c.ule.s $f14, $f16              # C.ULE.S F14, F16 | TODO COP1 Instruction TODO (0, 2)
    c.sf.s $f16, $f14               # C.SF.S F16, F14 | TODO COP1 Instruction TODO (0, 2)
    c.ngle.s $f18, $f12             # C.NGLE.S F18, F12 | TODO COP1 Instruction TODO (0, 2)
    c.seq.s $f20, $f10              # C.SEQ.S F20, F10 | TODO COP1 Instruction TODO (0, 2)
    c.ngl.s $f22, $f8               # C.NGL.S F22, F8 | TODO COP1 Instruction TODO (0, 2)
    c.lt.s $f24, $f6                # C.LT.S F24, F6 | TODO COP1 Instruction TODO (0, 2)
    c.nge.s $f26, $f4               # C.NGE.S F26, F4 | TODO COP1 Instruction TODO (0, 2)
    c.le.s $f28, $f2                # C.LE.S F28, F2 | TODO COP1 Instruction TODO (0, 2)
    c.ngt.s $f30, $f0               # C.NGT.S F30, F0 | TODO COP1 Instruction TODO (0, 2)
    c.f.d   $f0, $f2                # C.F.D F0, F2 | TODO COP1 Instruction TODO (1, 2)
    c.un.d  $f2, $f4                # C.UN.D F2, F4 | TODO COP1 Instruction TODO (1, 2)
    c.eq.d  $f4, $f6                # C.EQ.D F4, F6 | TODO COP1 Instruction TODO (1, 2)
    c.ueq.d $f6, $f8                # C.UEQ.D F6, F8 | TODO COP1 Instruction TODO (1, 2)
    c.olt.d $f8, $f10               # C.OLT.D F8, F10 | TODO COP1 Instruction TODO (1, 2)
    c.ult.d $f10, $f12              # C.ULT.D F10, F12 | TODO COP1 Instruction TODO (1, 2)
    c.ole.d $f12, $f14              # C.OLE.D F12, F14 | TODO COP1 Instruction TODO (1, 2)
    c.ule.d $f14, $f16              # C.ULE.D F14, F16 | TODO COP1 Instruction TODO (1, 2)
    c.sf.d  $f16, $f18              # C.SF.D F16, F18 | TODO COP1 Instruction TODO (1, 2)
    c.ngle.d $f18, $f20             # C.NGLE.D F18, F20 | TODO COP1 Instruction TODO (1, 2)
    c.seq.d $f20, $f22              # C.SEQ.D F20, F22 | TODO COP1 Instruction TODO (1, 2)
    c.ngl.d $f22, $f24              # C.NGL.D F22, F24 | TODO COP1 Instruction TODO (1, 2)
    c.lt.d  $f24, $f26              # C.LT.D F24, F26 | TODO COP1 Instruction TODO (1, 2)
    c.nge.d $f26, $f28              # C.NGE.D F26, F28 | TODO COP1 Instruction TODO (1, 2)
    c.le.d  $f28, $f30              # C.LE.D F28, F30 | TODO COP1 Instruction TODO (1, 2)
    c.ngt.d $f30, $f0               # C.NGT.D F30, F0 | TODO COP1 Instruction TODO (1, 2)
    bc1f    self                    # BC1F @self | TODO COP1 Instruction TODO (0, 1)
    bc1t    subroutine              # BC1T @subroutine | TODO COP1 Instruction TODO (0, 1)

    mfc2    $5, $12                 # MFC2 R5, R[12] | TODO Unknown OpCode (2, 2)
    cfc2    $6, $31                 # CFC2 R6, R[31] | TODO Unknown OpCode (2, 2)
    mtc2    $7, $0                  # MTC2 R7, R[0] | TODO Unknown OpCode (2, 2)
    ctc2    $8, $1                  # CTC2 R8, R[1] | TODO Unknown OpCode (2, 2)
    bc2f    top                     # BC2F @top | TODO Unknown OpCode (2, 2)
    bc2t    cop2Target              # BC2T @cop2Target | TODO Unknown OpCode (2, 2)
    c2      0x123456                # COP2 $0123456 | TODO Unknown OpCode (2, 2)
cop2Target:
    c2      0x1ffffff               # COP2 $1ffffff | TODO Unknown OpCode (2, 2)
    mfc3    $9, $13                 # MFC3 R9, R[13] | TODO Unknown OpCode (3, 2)
    cfc3    $10, $14                # CFC3 R10, R[14] | TODO Unknown OpCode (3, 2)
    mtc3    $11, $15                # MTC3 R11, R[15] | TODO Unknown OpCode (3, 2)
    ctc3    $12, $16                # CTC3 R12, R[16] | TODO Unknown OpCode (3, 2)
    bc3f    back                    # BC3F @back | TODO Unknown OpCode (3, 2)
    bc3t    self                    # BC3T @self | TODO Unknown OpCode (3, 2)
    c3      0                       # COP3 $0000000 | TODO Unknown OpCode (3, 2)

    # Words MIPS I leaves undefined keep their fallback lines.
    .set mips2
    sqrt.s  $f0, $f2                # TODO COP1 fmt=S Instruction TODO (4, 0) | TODO COP1 Instruction TODO (0, 2)
    bc1fl   top                     # TODO COP1 rs=BC Instruction TODO (2, 0) | TODO COP1 Instruction TODO (0, 1)
    teq     $2, $3                  # UNSPC Unknown Special (4, 6)
    .set mips3
    lwu     $2, 0($3)               # EXCPT Reserved Instruction exception OpCode (7, 4)
    .set mips0
    c0      3                       # TODO COP0 rs=CO Instruction TODO (3, 0)
    nop                             # NOP

subroutine:
    jr      $31                     # JR R31
    addiu   $2, $0, 1               # ADDIU R2, R0, $0001
