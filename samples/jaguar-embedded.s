; jaguar-embedded.bin: a GPU program as it sits in a cartridge, among the
; 68000 code that starts it and some text. The file is this source,
; assembled as a whole: the 68000 side (written here as its words) from
; offset 0, the GPU program from offset $64, where it is assembled at the
; start of the GPU's local RAM, $F03000, then the rest of the 68000 side.
;
; The GPU program waits for a command from the 68000 in a mailbox at the
; top of its local RAM: 1 clears the screen, 2 fills it with one of four
; colours; the blitter does the work, and the mailbox is cleared when it is
; done.

G_END		equ	$F0210C
G_PC		equ	$F02110
G_CTRL		equ	$F02114
A1_BASE		equ	$F02200
A1_FLAGS	equ	$F02204
A1_PIXEL	equ	$F0220C
B_CMD		equ	$F02238
B_COUNT		equ	$F0223C
B_PATD		equ	$F02268
MAILBOX		equ	$F03F00		; the command, then its argument
SCREEN		equ	$00100000	; 320 x 200 pixels of 16 bits
PREFIX		equ	100		; bytes of the 68000 side before the GPU program

	.gpu
	.org	$F03000-PREFIX

; 68000: copy the GPU program into the GPU's local RAM and start it there.
boot:
	dc.w	$41FA,gpu-(boot+2)		; lea	gpu(pc),a0
	dc.w	$43F9,$00F0,$3000		; lea	$F03000,a1
	dc.w	$303C,(gpu_end-gpu)/4-1		; move.w	#longs-1,d0
	dc.w	$22D8				; .copy: move.l	(a0)+,(a1)+
	dc.w	$51C8,$FFFC			; dbra	d0,.copy
	dc.w	$23FC,$00F0,$3000,$00F0,$2110	; move.l	#$F03000,G_PC
	dc.w	$23FC,$0000,$0001,$00F0,$2114	; move.l	#1,G_CTRL
	dc.w	$4E75				; rts
	dc.l	$52696475,$72752073,$616D706C,$653A2061	; "Riduru sample: a"
	dc.l	$20475055,$2070726F,$6772616D,$20616D6F	; " GPU program amo"
	dc.l	$6E672036,$38303030,$20636F64,$6520616E	; "ng 68000 code an"
	dc.l	$64207465,$78742E00			; "d text.", 0
	dc.w	0

; The GPU program.
	.org	$F03000
gpu:
	movei	#$00070007,r0			; big-endian pixels and words
	movei	#G_END,r1
	store	r0,(r1)
	movei	#MAILBOX,r15
	movei	#patterns,r14
	moveq	#0,r0
	store	r0,(r15)
poll:
	load	(r15),r2			; 0: nothing to do
	cmpq	#1,r2
	movei	#clear,r3
	jump	eq,(r3)
	nop
	cmpq	#2,r2
	movei	#fill,r3
	jump	eq,(r3)
	nop
	jr	poll
	nop

; Clear: the blitter writes zeros.
clear:
	moveq	#0,r4
	movei	#blit,r3
	jump	(r3)
	nop

; Fill: with the colour the mailbox's argument names, 0 to 3.
fill:
	load	(r15+1),r5
	shlq	#2,r5
	load	(r14+r5),r6
	movei	#blit,r3
	jump	(r3)
	load	(r6),r4				; in the delay slot

; Blit: the whole screen in the colour in r4, then wait for the blitter
; to finish.
blit:
	move	r4,r5
	shlq	#16,r5
	or	r5,r4				; the colour in both words
	movei	#A1_BASE,r6
	movei	#SCREEN,r7
	store	r7,(r6)
	movei	#A1_FLAGS,r6
	movei	#$00014420,r7			; 16-bit pixels, 320 wide, one pixel on
	store	r7,(r6)
	movei	#A1_PIXEL,r6
	moveq	#0,r7
	store	r7,(r6)
	movei	#B_PATD,r6
	store	r4,(r6)
	movei	#B_COUNT,r6
	movei	#$00C80140,r7			; 200 lines of 320
	store	r7,(r6)
	movei	#B_CMD,r6
	movei	#$00010000,r7			; the pattern, no source read
	store	r7,(r6)
wait:
	load	(r6),r7				; bit 0 set: the blitter is idle
	btst	#0,r7
	jr	eq,wait
	nop
	movei	#done,r3
	jump	(r3)
	nop

; Done: clear the mailbox and wait for the next command.
done:
	moveq	#0,r0
	store	r0,(r15)
	movei	#poll,r3
	jump	(r3)
	nop

; The four colours, 16-bit RGB, by colour number.
patterns:
	dc.l	black,red,green,blue
black:
	dc.l	$0000
red:
	dc.l	$F800
green:
	dc.l	$07E0
blue:
	dc.l	$001F
gpu_end:

; The rest of the 68000 side: the vertical blank handler counts frames.
	dc.w	$52B9,$0000,$1000		; addq.l	#1,frames
	dc.w	$33FC,$0001,$00F0,$00E0		; move.w	#1,INT1
	dc.w	$4E73				; rte
	dc.l	$28632920,$6E6F626F,$64792E00	; "(c) nobody.", 0
