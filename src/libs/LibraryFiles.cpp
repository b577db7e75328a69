// Finding and loading an extension library by its full path.
#include "libs/LibraryFiles.h"

#include <windows.h>

#include "platform/TextConv.h"

namespace kor {

namespace {

// The LOAD_LIBRARY_SEARCH_* flags came with the update that added AddDllDirectory; where the
// function is missing, LoadLibraryEx refuses the flags as invalid.
bool SearchFlagsSupported() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel && GetProcAddress(kernel, "AddDllDirectory");
}

}  // namespace

std::string RunningProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    return WideToUtf8(path.substr(0, slash));
}

bool LibraryFileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TModuleHandle LoadLibraryByPath(const std::string& path) {
    const std::wstring wide = Utf8ToWide(path);
    const DWORD flags = SearchFlagsSupported() ? LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32
                                               : LOAD_WITH_ALTERED_SEARCH_PATH;
    return TModuleHandle(LoadLibraryExW(wide.c_str(), nullptr, flags));
}

}  // namespace kor
