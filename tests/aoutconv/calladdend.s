# A call 2 bytes into a service.
	.text
	.globl	GetOperatorInfo
GetOperatorInfo:
	call	sin+2
	ret
