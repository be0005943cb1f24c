# A call to a function that no service binds.
	.text
	.globl	GetOperatorInfo
GetOperatorInfo:
	call	notAService
	ret
