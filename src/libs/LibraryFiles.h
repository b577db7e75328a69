// Finding and loading an extension library by its full path (Win32). Paths are UTF-8 and are
// handed to the wide functions, so a folder outside the ANSI code page (a user's Downloads
// folder) is found as it is.
#pragma once

#include <string>

#include "platform/Handles.h"

namespace kor {

// The folder of the running program, from its module file name (not the current directory),
// without a trailing "\"; empty when the name cannot be read.
std::string RunningProgramFolder();

// A file, not a folder, is at the path.
bool LibraryFileExists(const std::string& path);

// Loads the library at the full path. Its own dependencies are looked for beside it and in the
// system folder only; where the system cannot restrict the search that way (no KB2533623 on
// Vista and 7, or older systems), beside it first, then in the system's order.
TModuleHandle LoadLibraryByPath(const std::string& path);

}  // namespace kor
