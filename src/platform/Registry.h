// Thin RAII access to the Windows registry (ANSI: names and values are bytes as stored).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/Handles.h"

namespace kor {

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

    // Writing. Create opens root\path for reading and writing, creating it when missing.
    bool Create(HKEY root, const std::string& path, REGSAM access = KEY_READ | KEY_WRITE);
    bool ValueExists(const std::string& name) const;
    // False when the system refuses the write or the delete.
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteExpandString(const std::string& name, const std::string& value);
    bool DeleteValue(const std::string& name);

private:
    TRegKeyHandle key_;
};

// Registry paths are written with a leading backslash by convention; the API wants none.
std::string RegistryPath(const std::string& path);
bool RegistryKeyExists(HKEY root, const std::string& path);
// Deletes the key with all its subkeys; false when it could not.
bool DeleteRegistryTree(HKEY root, const std::string& path);

}  // namespace kor
