// The call boundary between the installer and a subsystem library: every export is called
// through here, so that what a library does wrong is seen in one place. Every export takes at
// most one argument of one stack slot; of a result only the low byte counts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace kor {

// Calls fn (an export named exportName of libraryName) with no argument or with arg, and
// returns the low byte of its result. A fault the boundary contains is raised as ELibraryFault
// naming the library and the call.
std::uint8_t CallLibrary(const std::string& libraryName, const char* exportName, FARPROC fn);
std::uint8_t CallLibrary(const std::string& libraryName, const char* exportName, FARPROC fn, std::uintptr_t arg);

}  // namespace kor
