// Calls into subsystem libraries. Every export has the stdcall convention with zero or one
// argument of one slot, so two function types cover all of them.
#include "libs/LibraryCall.h"

namespace kor {

namespace {

using TNoArgExport = std::uint32_t(__stdcall*)();
using TOneArgExport = std::uint32_t(__stdcall*)(std::uintptr_t);

}  // namespace

std::uint8_t CallLibrary(const std::string& libraryName, const char* exportName, FARPROC fn) {
    return static_cast<std::uint8_t>(reinterpret_cast<TNoArgExport>(reinterpret_cast<void*>(fn))());
}

std::uint8_t CallLibrary(const std::string& libraryName, const char* exportName, FARPROC fn, std::uintptr_t arg) {
    return static_cast<std::uint8_t>(reinterpret_cast<TOneArgExport>(reinterpret_cast<void*>(fn))(arg));
}

}  // namespace kor
