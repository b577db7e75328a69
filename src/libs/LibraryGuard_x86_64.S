// The guarded call into a subsystem library, x86_64. What __try/__except would give with a
// compiler that has them: the call is covered by a scope of the system's C-specific exception
// handler, whose filter (KorGuardFilter, LibraryCall.cpp) accepts every exception that leaves
// the library unhandled; the system then unwinds the library's frames and resumes here at
// .Lrecover. x64 has one calling convention, so the stack cannot be left unbalanced.
//
// uintptr_t KorGuardedCall(void* function, uintptr_t argument, int hasArgument, TKorGuardFault* fault)
//   rcx = function, rdx = argument (passed in rcx; a function taking none ignores it), r9 = fault

    .text
    .p2align 4
    .globl KorGuardedCall
    .def KorGuardedCall; .scl 2; .type 32; .endef
    .seh_proc KorGuardedCall
KorGuardedCall:
    pushq %rbx
    .seh_pushreg %rbx
    subq $48, %rsp                  // shadow space for the callee, the fault record, alignment
    .seh_stackalloc 48
    .seh_endprologue
    .seh_handler __C_specific_handler, @except
    .seh_handlerdata
    .long 1
    .rva .Lbegin, .Lend, KorGuardFilter, .Lrecover
    .text
    movq %r9, 32(%rsp)              // the filter finds the fault record from the frame
    movq %rcx, %rax
    movq %rdx, %rcx
.Lbegin:
    callq *%rax
    nop                             // the return address lies inside the scope
.Lend:
    addq $48, %rsp
    popq %rbx
    ret
.Lrecover:                          // after the unwind: rsp and rbx are this frame's again
    xorl %eax, %eax
    addq $48, %rsp
    popq %rbx
    ret
    .seh_endproc
