// Where the program's system libraries come from. An elevated program started from a Downloads
// folder or a share must not run a DLL someone put beside it or in the current directory under
// a system library's name: the search for libraries loaded by name is limited to the system
// directory at start-up, and the system libraries that are not KnownDLLs are loaded from there
// by the program itself instead of through its import table.
#pragma once

#include <windows.h>

#include "platform/Handles.h"

namespace kor {

// Limits the search for every library loaded by name from now on to the system directory.
// Where Windows lacks SetDefaultDllDirectories (Vista and 7 without the update that brought
// it) only the current directory is taken out of the search. Returns true when the search is
// limited to the system directory. Called first thing by each program.
bool LimitLibrarySearchToSystem();

// Loads a system library from the system directory only (never from the program's folder or
// the current directory); a null handle when it cannot be loaded.
TModuleHandle LoadSystemLibrary(const wchar_t* name);

}  // namespace kor
