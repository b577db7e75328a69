// Calls into subsystem libraries through the guarded call (LibraryGuard_*.S). Every export has
// the stdcall convention with zero or one argument of one slot, so one call shape covers all of
// them. What the guard catches becomes an ELibraryFault naming the library and the export, and
// the protocol step that made the call handles it like any other error.
//
// What is contained: an exception of any kind that leaves the library unhandled (a hardware
// fault such as an access violation, an integer division by zero, an illegal instruction, or a
// software exception of the library's own language), and on i386 an export that leaves the
// stack unbalanced. The library's own exception handlers still run first: only what would have
// reached the installer's frames is taken. What is not contained: a fault on a thread the library
// started itself, a fault while Windows loads or unloads the library (its DllMain), a library
// that overwrites the installer's memory, and a call that never returns.
#include "libs/LibraryCall.h"

#include <cstddef>
#include <cstdio>

#include "libs/Instload.h"
#include "platform/TextConv.h"

namespace kor {

// Written by the guard; the layout is known to the i386 assembly (offsets 0, 4, 8, 12).
struct TKorGuardFault {
    std::uint32_t Faulted = 0;
    std::uint32_t Code = 0;
    void* Address = nullptr;
    std::uint32_t Unbalanced = 0;
};
static_assert(sizeof(void*) != 4 || offsetof(TKorGuardFault, Unbalanced) == 12);

extern "C" std::uintptr_t KorGuardedCall(void* function, std::uintptr_t argument, int hasArgument,
                                         TKorGuardFault* fault);

namespace {

void RecordFault(TKorGuardFault& fault, const EXCEPTION_RECORD& exception) {
    fault.Faulted = 1;
    fault.Code = exception.ExceptionCode;
    fault.Address = exception.ExceptionAddress;
}

}  // namespace

#if defined(__x86_64__)
// The scope filter of the x64 guard: frame is the guard's stack pointer after its prologue,
// where it keeps the fault record.
extern "C" LONG KorGuardFilter(EXCEPTION_POINTERS* pointers, void* frame) {
    RecordFault(**reinterpret_cast<TKorGuardFault**>(static_cast<char*>(frame) + 32), *pointers->ExceptionRecord);
    return EXCEPTION_EXECUTE_HANDLER;
}
#elif defined(__i386__)
extern "C" void KorGuardUnwind(void* record, EXCEPTION_RECORD* exception);
extern "C" [[noreturn]] void KorGuardJump(void* record);

// The guard's exception registration record on the i386 handler chain (see the assembly).
struct TGuardRecord {
    void* Previous;
    void* Handler;
    DWORD SavedEbp;
    TKorGuardFault* Fault;
};

// Does what a compiler's __except does: unwinds the records above the guard's, then continues
// in the guard's frame instead of returning to the dispatcher.
extern "C" EXCEPTION_DISPOSITION KorGuardHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT*, void*) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
    RecordFault(*static_cast<TGuardRecord*>(frame)->Fault, *exception);
    KorGuardUnwind(frame, exception);
    KorGuardJump(frame);
}
#else
#error "the guarded call exists for i386 and x86_64"
#endif

namespace {

std::string FaultName(std::uint32_t code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_IN_PAGE_ERROR: return "page error";
    default: return "unhandled exception";
    }
}

std::uint8_t GuardedCall(const std::string& libraryName, const char* exportName, FARPROC fn, std::uintptr_t arg,
                         bool hasArg) {
    TKorGuardFault fault;
    const std::uintptr_t result = KorGuardedCall(reinterpret_cast<void*>(fn), arg, hasArg ? 1 : 0, &fault);
    const std::string where = "library " + AnsiToUtf8(libraryName) + ", call " + exportName;
    if (fault.Faulted) {
        char detail[64];
        std::snprintf(detail, sizeof(detail), " (exception %08lX at %p)", static_cast<unsigned long>(fault.Code),
                      fault.Address);
        throw ELibraryFault(FaultName(fault.Code) + detail + " in " + where);
    }
    if (fault.Unbalanced) throw ELibraryFault("stack left unbalanced (not a stdcall export) in " + where);
    return static_cast<std::uint8_t>(result);
}

}  // namespace

std::uint8_t CallLibrary(const std::string& libraryName, const char* exportName, FARPROC fn) {
    return GuardedCall(libraryName, exportName, fn, 0, false);
}

std::uint8_t CallLibrary(const std::string& libraryName, const char* exportName, FARPROC fn, std::uintptr_t arg) {
    return GuardedCall(libraryName, exportName, fn, arg, true);
}

}  // namespace kor
