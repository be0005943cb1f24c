# A module the converter takes: its entry, a call to a service, and an
# absolute reference into data.
	.text
	.globl	GetOperatorInfo
GetOperatorInfo:
	call	sin
	movl	$list, %eax
	ret
	.data
list:	.long	0
