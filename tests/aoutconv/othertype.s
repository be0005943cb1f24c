# A 16-bit absolute reference (R_386_16).
	.text
	.globl	GetOperatorInfo
GetOperatorInfo:
	ret
	.data
	.word	GetOperatorInfo
