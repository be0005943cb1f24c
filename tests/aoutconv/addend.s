# An absolute reference to a service plus 4.
	.text
	.globl	GetOperatorInfo
GetOperatorInfo:
	movl	$malloc+4, %eax
	ret
