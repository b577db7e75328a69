// The guarded call into a subsystem library, i386. The call runs under an exception
// registration record of its own on the thread's handler chain (fs:0), whose handler
// (KorGuardHandler, LibraryCall.cpp) takes every exception that leaves the library unhandled,
// unwinds the library's records and jumps to KorGuardResume on this frame (KorGuardJump). It
// never returns to the dispatcher: a non-continuable exception may not be continued. The stack pointer
// is compared after the call: an export that does not remove its argument (cdecl instead of
// stdcall), or removes too much, is reported in the fault record and the stack put right.
//
// uint32_t __cdecl KorGuardedCall(void* function, uint32_t argument, int hasArgument, TKorGuardFault* fault)
// The record: [0] previous record, [4] handler, [8] this frame's ebp, [12] the fault record.
// TKorGuardFault: +0 Faulted, +4 Code, +8 Address, +12 Unbalanced.

    .text
    .p2align 4
    .globl _KorGuardedCall
    .def _KorGuardedCall; .scl 2; .type 32; .endef
_KorGuardedCall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl 20(%ebp)                  // the fault record
    pushl %ebp
    pushl $_KorGuardHandler
    pushl %fs:0
    movl %esp, %fs:0                // the record lies at ebp - 28
    cmpl $0, 16(%ebp)
    je 1f
    pushl 12(%ebp)
1:  call *8(%ebp)
    leal -28(%ebp), %ecx
    cmpl %ecx, %esp
    je 2f
    movl 20(%ebp), %edx
    movl $1, 12(%edx)               // unbalanced
    movl %ecx, %esp
2:
    .globl _KorGuardResume
_KorGuardResume:                    // also reached from KorGuardJump, with esp at the record
    movl (%esp), %ecx
    movl %ecx, %fs:0
    addl $16, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

// void __cdecl KorGuardUnwind(void* record, EXCEPTION_RECORD* exception): unwinds every record
// above the guard's, calling their handlers; RtlUnwind need not keep ebx, esi and edi.
    .p2align 4
    .globl _KorGuardUnwind
    .def _KorGuardUnwind; .scl 2; .type 32; .endef
_KorGuardUnwind:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl $0                        // return value
    pushl 12(%ebp)                  // the exception
    pushl $3f                       // where the unwind continues: right here
    pushl 8(%ebp)                   // the guard's record
    call _RtlUnwind@16
3:  leal -12(%ebp), %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

// void __cdecl KorGuardJump(void* record): leaves the handler for the guarded call's frame, whose
// record is on top of the handler chain again after KorGuardUnwind; the call's result is 0.
    .p2align 4
    .globl _KorGuardJump
    .def _KorGuardJump; .scl 2; .type 32; .endef
_KorGuardJump:
    movl 4(%esp), %ecx
    movl %ecx, %esp
    movl 8(%ecx), %ebp
    xorl %eax, %eax
    jmp _KorGuardResume
