// Thin RAII access to the Windows registry.
#include "platform/Registry.h"

#include <shlwapi.h>

#include "platform/Errors.h"
#include "platform/TextConv.h"

namespace kor {

namespace {

// The registry calls return their error instead of setting the thread's last error; callers
// read the reason from there, as from every other system call.
bool Succeeded(LONG result) {
    if (result == ERROR_SUCCESS) return true;
    SetLastError(static_cast<DWORD>(result));
    return false;
}

// Names go from the ANSI code page through UTF-8 to UTF-16, so the W functions see the same
// characters the A functions would.
std::wstring WideName(const std::string& name) { return Utf8ToWide(AnsiToUtf8(name)); }

// Puts the registry result into the thread's last error only to format it, for callers that return
// the reason as text rather than as a bool.
std::string ErrorText(LONG result) {
    SetLastError(static_cast<DWORD>(result));
    return LastSystemErrorText();
}

}  // namespace

bool TRegKey::Open(HKEY root, const std::string& path, REGSAM access) {
    // Closes first, so a failed Open leaves the object closed instead of still holding an earlier
    // key.
    Close();
    HKEY key = nullptr;
    if (!Succeeded(RegOpenKeyExA(root, RegistryPath(path).c_str(), 0, access, &key))) return false;
    key_.Reset(key);
    return true;
}

std::optional<std::string> TRegKey::ReadString(const std::string& name) const {
    DWORD type = 0, size = 0;
    // The first call passes no buffer and only asks for the type and the size in bytes. Any
    // failure here, including a missing value, gives nothing.
    if (RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // The stored size counts any terminating zero. Trailing zeros are stripped after the read, so
    // "abc" stored as 4 bytes comes back as 3 characters.
    std::string value(size, '\0');
    if (RegQueryValueExA(key_.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    value.resize(size);
    while (!value.empty() && value.back() == '\0') value.pop_back();
    return value;
}

TRegWideText TRegKey::ReadWideString(const std::string& name) const {
    TRegWideText text;
    const std::wstring wideName = WideName(name);
    DWORD type = 0, size = 0;
    // This first call is a size query. A value that does not exist gives ERROR_FILE_NOT_FOUND,
    // which skips the loop and yields Missing.
    LONG result = RegQueryValueExW(key_.Get(), wideName.c_str(), nullptr, &type, nullptr, &size);
    std::wstring value;
    // Another writer may make the value longer between the size query and the read: the read
    // is made again with the size the refused one reported.
    for (int attempt = 0; attempt < 100 && (result == ERROR_SUCCESS || result == ERROR_MORE_DATA); ++attempt) {
        // One spare wide character is added beyond the reported bytes. For example, size 10 gives
        // 6 wchar_t and a 12-byte buffer, so a value stored without its terminating zero still
        // fits.
        value.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        result = RegQueryValueExW(key_.Get(), wideName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                                  &size);
        // On ERROR_MORE_DATA the system has written the needed size into size, and the next pass
        // allocates from it. After 100 refusals the result stays ERROR_MORE_DATA and is reported
        // as Failed.
        if (result != ERROR_MORE_DATA) break;
    }
    if (result == ERROR_FILE_NOT_FOUND) return text;
    // Every return from here on reports Failed except the last. Found is set only after both the
    // result and the type have been checked.
    text.Status = TRegWideText::Failed;
    if (result != ERROR_SUCCESS) {
        text.Error = ErrorText(result);
        return text;
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        text.Error = "the value \"" + AnsiToUtf8(name) + "\" is of type " + std::to_string(type) + ", not a string";
        return text;
    }
    // Converts bytes to characters. An odd trailing byte is dropped by the division.
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    text.Status = TRegWideText::Found;
    text.Value = std::move(value);
    return text;
}

bool TRegKey::Create(HKEY root, const std::string& path, REGSAM access) {
    Close();
    HKEY key = nullptr;
    // Opens the key when it already exists and creates it otherwise. REG_OPTION_NON_VOLATILE keeps
    // a new key across restarts.
    if (!Succeeded(RegCreateKeyExA(root, RegistryPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                   nullptr, &key, nullptr)))
        return false;
    key_.Reset(key);
    return true;
}

bool TRegKey::ValueExists(const std::string& name) const {
    // Asks for neither the type nor the data. Any failure, not only absence, gives false.
    return RegQueryValueExA(key_.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

namespace {

bool WriteText(HKEY key, const std::string& name, const std::string& value, DWORD type) {
    // The stored size counts the terminating zero, as the system's own writers do.
    return Succeeded(RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>(value.size() + 1)));
}

}  // namespace

bool TRegKey::WriteString(const std::string& name, const std::string& value) {
    return WriteText(key_.Get(), name, value, REG_SZ);
}

bool TRegKey::WriteExpandString(const std::string& name, const std::string& value) {
    return WriteText(key_.Get(), name, value, REG_EXPAND_SZ);
}

bool TRegKey::WriteDword(const std::string& name, std::uint32_t value) {
    // Copied into a DWORD so that exactly four bytes in the machine's order are written.
    const DWORD data = value;
    return Succeeded(RegSetValueExA(key_.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                    sizeof data));
}

bool TRegKey::WriteWideExpandString(const std::string& name, const std::wstring& value) {
    // The byte count includes the terminating wide zero, so "ab" writes 6 bytes.
    return Succeeded(RegSetValueExW(key_.Get(), WideName(name).c_str(), 0, REG_EXPAND_SZ,
                                    reinterpret_cast<const BYTE*>(value.c_str()),
                                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))));
}

bool TRegKey::DeleteValue(const std::string& name) { return Succeeded(RegDeleteValueA(key_.Get(), name.c_str())); }

std::vector<std::string> TRegKey::ValueNames() const {
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[16384];  // the longest name the registry allows, and its terminating zero
        // length is in characters on the way in. On return it excludes the terminating zero, so
        // the name is taken by that length.
        DWORD length = sizeof name;
        // Any result but success, including the end of the values, returns the names gathered so
        // far.
        if (RegEnumValueA(key_.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.emplace_back(name, length);
    }
}

std::string RegistryPath(const std::string& path) {
    // Only one leading backslash is removed: "\Software\Example" becomes "Software\Example".
    return !path.empty() && path.front() == '\\' ? path.substr(1) : path;
}

bool RegistryKeyExists(HKEY root, const std::string& path) {
    // Opens with KEY_READ and closes on return. A key that exists but refuses reading counts as
    // absent.
    TRegKey key;
    return key.Open(root, path);
}

bool DeleteRegistryTree(HKEY root, const std::string& path) {
    // Subkeys are removed as well. Only ERROR_SUCCESS counts, and unlike the TRegKey methods this
    // does not leave the reason as the last error.
    return SHDeleteKeyA(root, RegistryPath(path).c_str()) == ERROR_SUCCESS;
}

}  // namespace kor
