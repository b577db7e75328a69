// Thin RAII access to the Windows registry (ANSI: names and values are bytes as stored), and
// UTF-16 access for values that must come back whole whatever the ANSI code page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Handles.h"

namespace kor {

// A string value read in UTF-16: there, not there, or not readable (with the reason).
struct TRegWideText {
    enum TStatus { Found, Missing, Failed };
    TStatus Status = Missing;
    std::wstring Value;
    std::string Error;  // UTF-8, when Failed
};

// An open registry key, closed by the destructor.
class TRegKey {
public:
    // Opens root\path for reading (a leading backslash in path is ignored).
    bool Open(HKEY root, const std::string& path, REGSAM access = KEY_READ);
    bool IsOpen() const { return key_.IsValid(); }
    void Close() { key_.Reset(); }
    HKEY Get() const { return key_.Get(); }

    // A string value, or nothing when it is missing or not a string.
    std::optional<std::string> ReadString(const std::string& name) const;

    // A REG_SZ or REG_EXPAND_SZ value in UTF-16, unexpanded. Missing only when the value does
    // not exist; a value of another type or a read the system refuses is Failed. A value that
    // grows between the size query and the read is read again.
    TRegWideText ReadWideString(const std::string& name) const;

    // Writing. Create opens root\path for reading and writing, creating it when missing.
    bool Create(HKEY root, const std::string& path, REGSAM access = KEY_READ | KEY_WRITE);
    bool ValueExists(const std::string& name) const;
    // False when the system refuses the write or the delete; Open and Create likewise, and
    // every one of them leaves the system's reason as the thread's last error.
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteExpandString(const std::string& name, const std::string& value);
    bool WriteWideExpandString(const std::string& name, const std::wstring& value);
    bool WriteDword(const std::string& name, std::uint32_t value);
    bool DeleteValue(const std::string& name);
    // The names of the key's values ("" for the default value), in the registry's order.
    std::vector<std::string> ValueNames() const;

private:
    TRegKeyHandle key_;
};

// Registry paths are written with a leading backslash by convention; the API wants none.
std::string RegistryPath(const std::string& path);
bool RegistryKeyExists(HKEY root, const std::string& path);
// Deletes the key with all its subkeys; false when it could not.
bool DeleteRegistryTree(HKEY root, const std::string& path);

}  // namespace kor
