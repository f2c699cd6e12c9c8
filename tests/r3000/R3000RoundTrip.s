# Round trip through a real MIPS assembler: every instruction below is
# assembled for MIPS I, big-endian, linked, and listed by riduru. The text
# after "#" is the mnemonic and operands riduru must give for that word;
# "@name" stands for the label riduru puts on the line of the symbol "name".
# Lines without "#" text are not instructions. Keep one instruction per line.

    .set noreorder
    .set noat
    .text
    .globl _start
_start:
top:
    nop                             # NOP
    sll     $2, $3, 1               # NOP
    srl     $2, $3, 1               # SRL R2, R3, $0001
    sra     $2, $3, 31              # SRA R2, R3, $001f
    sllv    $2, $3, $4              # SLLV R2, R3, R4
    srlv    $2, $3, $4              # UNSPC Unknown Special (6, 0)
    jr      $31                     # JR R31
    jalr    $3                      # JALR R31, R3
    jalr    $5, $3                  # JALR R5, R3
    syscall                         # UNSPC Unknown Special (4, 1)
    break                           # BREAK
    break   7                       # BREAK
    mfhi    $2                      # MFHI R2
    mthi    $4                      # MTHI R4
    mflo    $6                      # MFLO R6
    mtlo    $7                      # MTLO R7
    mult    $4, $5                  # MULT R4, R5
    multu   $4, $5                  # UNSPC Unknown Special (1, 3)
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
    lwc1    $f4, 0x10($3)           # LWC1 R4, $0010(R3)
    swc1    $f31, -8($3)            # SWC1 R31, $fff8(R3)
    lwc2    $1, 0($2)               # TODO Unknown OpCode (2, 6)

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
    rfe                             # EXCPT Reserved Instruction exception OpCode (0, 2)
    tlbr                            # TODO COP0 rs=CO Instruction TODO (1, 0)
    tlbwi                           # TODO COP0 rs=CO Instruction TODO (2, 0)
    tlbp                            # TODO COP0 rs=CO Instruction TODO (0, 1)
    mfc1    $5, $f12                # MFC1 R5, R[12]
    cfc1    $6, $31                 # CFC1 R6, R[31]
    mtc1    $7, $f0                 # MTC1 R7, R[0]
    ctc1    $8, $31                 # CTC1 R8, R[31]
    add.s   $f0, $f2, $f4           # TODO COP1 Instruction TODO (0, 2)
    bc1t    subroutine              # TODO COP1 Instruction TODO (0, 1)
    nop                             # NOP

subroutine:
    jr      $31                     # JR R31
    addiu   $2, $0, 1               # ADDIU R2, R0, $0001
