// A scratch registry for tests that read or write HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER:
// both are redirected to fresh keys for the object's lifetime, so a test never touches the
// prefix's real registry and never sees another test's leftovers. A redirect that fails
// fails the test at once (a silent failure would read and write the real registry).
#pragma once

#include <windows.h>

#include <string>

#include "platform/Handles.h"

namespace kor::test {

class TScratchRegistry {
public:
    TScratchRegistry();
    ~TScratchRegistry();
    TScratchRegistry(const TScratchRegistry&) = delete;
    TScratchRegistry& operator=(const TScratchRegistry&) = delete;

    // Writes a string value, creating the key (path without a leading backslash is fine).
    static void SetString(HKEY root, const std::string& path, const std::string& name, const std::string& value);
    // A string value, or "<missing>" when the key or the value does not exist.
    static std::string GetString(HKEY root, const std::string& path, const std::string& name);
    // Gives an existing key an access list in the system's text form ("D:P(A;;KR;;;WD)": anyone
    // may read, nobody write); Wine enforces it.
    static void SetAccess(HKEY root, const std::string& path, const char* sddl);

private:
    std::string scratchPath_;
    TRegKeyHandle machine_, user_;
};

}  // namespace kor::test
