# Allocated bytes in a section other than .text and .data.
	.text
	.globl	GetOperatorInfo
GetOperatorInfo:
	ret
	.section	.extra,"a"
	.byte	1
