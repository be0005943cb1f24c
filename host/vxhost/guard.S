// int vxGuardedCall(int (*action)(const void*), const void* argument)
//
// Saves ebx, esi, edi, ebp and esp in vxGuardRecord[0..4], calls the action
// on a 16-byte aligned stack, stores the same registers as the action left
// them in vxGuardRecord[5..9], and returns with ours restored. After the
// call no register but eax is trusted: the record is found again from the
// program counter, as position-independent code finds its globals (a
// Windows program's own address is fixed: the record is found by name).
#if defined(__i386__)
#if defined(_WIN32)
// Windows C names carry a leading underscore; ELF symbol types and
// visibility have no meaning there.
#define NAME(name) _##name
#define ELF_ONLY(...)
.macro findRecord reg
        leal    _vxGuardRecord, \reg
.endm
#else
#define NAME(name) name
#define ELF_ONLY(...) __VA_ARGS__
// Points reg at vxGuardRecord, from the program counter alone.
.macro findRecord reg
        call    .Lpc\@
.Lpc\@: popl    \reg
        addl    $_GLOBAL_OFFSET_TABLE_+[.-.Lpc\@], \reg
        leal    vxGuardRecord@GOTOFF(\reg), \reg
.endm
#endif

// Stores ebx, esi, edi, ebp and the given stack pointer at record + at.
.macro storeRegisters record, at, stack
        movl    %ebx, \at(\record)
        movl    %esi, 4+\at(\record)
        movl    %edi, 8+\at(\record)
        movl    %ebp, 12+\at(\record)
        movl    \stack, 16+\at(\record)
.endm

        .text
        .globl  NAME(vxGuardedCall)
        ELF_ONLY(.hidden vxGuardedCall)
        ELF_ONLY(.type vxGuardedCall, @function)
NAME(vxGuardedCall):
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        findRecord %edx
        storeRegisters %edx, 0, %esp
        movl    20(%esp), %eax          // action
        movl    24(%esp), %ecx          // argument
        subl    $8, %esp                // 20 bytes pushed so far: align to 16 at the call
        pushl   %ecx
        call    *%eax
        movl    %esp, %ecx              // esp is a general register until restored
        findRecord %edx
        storeRegisters %edx, 20, %ecx
        movl    16(%edx), %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        ret
        ELF_ONLY(.size vxGuardedCall, .-vxGuardedCall)

        .bss
        .align  4
        .globl  NAME(vxGuardRecord)
        ELF_ONLY(.hidden vxGuardRecord)
        ELF_ONLY(.type vxGuardRecord, @object)
NAME(vxGuardRecord):
        .zero   40
        ELF_ONLY(.size vxGuardRecord, 40)
#endif
#if !defined(_WIN32)
        .section .note.GNU-stack,"",@progbits
#endif
