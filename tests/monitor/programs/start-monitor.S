| The monitor's start-up: zero the bss (an S-record file does not carry it,
| so the memory there holds whatever was left), run main, and end the run
| with the firmware's task 9. The stack is the monitor's supervisor stack.
	.text
	.globl	_start
_start:
	lea	__bss_start,%a0
	lea	_end,%a1
	bra.s	2f
1:	clr.b	(%a0)+
2:	cmp.l	%a1,%a0
	bcs.s	1b
	jsr	main
	moveq	#9,%d0
	trap	#15
	.section .note.GNU-stack,"",@progbits
