// kor_marker_dll: a library that only tells that it was loaded. Copied under a system
// library's name into a folder a program must never load such libraries from, it writes
// "<its file name>.loaded" (holding the path it was loaded from) into the folder that
// KOR_MARKER_DIR names, then refuses to load (DllMain returns FALSE): a program that would
// load it never runs with it standing in, and the marker alone tells that it was reached.
#include <windows.h>

#include <string>

#include "platform/UniqueHandle.h"

namespace {
struct TFileTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    wchar_t dir[MAX_PATH] = {};
    const DWORD dirLength = GetEnvironmentVariableW(L"KOR_MARKER_DIR", dir, MAX_PATH);
    wchar_t module[MAX_PATH] = {};
    const DWORD moduleLength = GetModuleFileNameW(instance, module, MAX_PATH);
    if (dirLength == 0 || dirLength >= MAX_PATH || moduleLength == 0 || moduleLength >= MAX_PATH) return FALSE;
    const std::wstring path(module, moduleLength);
    const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    kor::TUniqueHandle<TFileTraits> marker(
        CreateFileW((std::wstring(dir, dirLength) + L"\\" + name + L".loaded").c_str(), GENERIC_WRITE, 0, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (marker) {
        const std::string text(path.begin(), path.end());  // the test reads it as a diagnosis only
        DWORD written = 0;
        WriteFile(marker.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }
    return FALSE;
}
