| The Linux start-up for qemu-m68k: run main, write the result buffer to
| standard output (write: d0 4, d1 fd, d2 buffer, d3 length) and exit 0.
	.text
	.globl	_start
_start:
	jsr	main
	moveq	#4,%d0
	moveq	#1,%d1
	move.l	#result,%d2
	move.l	result_size,%d3
	trap	#0
	moveq	#1,%d0
	moveq	#0,%d1
	trap	#0
	.section .note.GNU-stack,"",@progbits
