// Where the program's system libraries come from: see SystemLibraries.h.
#include "platform/SystemLibraries.h"

#include <string>

namespace kor {
namespace {

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr DWORD LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x00000800;
#endif

HMODULE Kernel32() { return GetModuleHandleW(L"kernel32.dll"); }

// The LOAD_LIBRARY_SEARCH_* flags exist where AddDllDirectory does (Microsoft's documented test).
bool HasSearchFlags() { return GetProcAddress(Kernel32(), "AddDllDirectory") != nullptr; }

}  // namespace

bool LimitLibrarySearchToSystem() {
    using TSetDefaultDllDirectories = BOOL(WINAPI*)(DWORD);
    auto setDefault = reinterpret_cast<TSetDefaultDllDirectories>(
        reinterpret_cast<void*>(GetProcAddress(Kernel32(), "SetDefaultDllDirectories")));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return true;
    SetDllDirectoryW(L"");
    return false;
}

TModuleHandle LoadSystemLibrary(const wchar_t* name) {
    if (HasSearchFlags()) return TModuleHandle(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    // Older Windows: by the full path, which no folder of the search order can stand in for.
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return TModuleHandle();
    const std::wstring path = std::wstring(system, length) + L"\\" + name;
    return TModuleHandle(LoadLibraryW(path.c_str()));
}

}  // namespace kor
