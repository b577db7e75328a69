// Where the installer looks for a subsystem's extension library and its run-time package. An
// elevated installer loads only its own code: a library is looked for in a fixed list of
// folders and loaded by its full path, never through the system's search order (the current
// directory, the PATH), where anyone who can write a folder could plant a DLL of that name.
// Portable: the places are plain text, and whether a file exists is asked of the caller.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kor {

class TIDFTextFile;

// The run-time package libraries may share; looked for beside the program only.
inline constexpr char kContainerPackageName[] = "vcontain.bpl";

// The folders a library is looked for in, in order, each without a trailing "\": the folder of
// the running setup.exe (the product's media in a first installation, the installation's EXE
// folder or the uninstaller's own folder later), then the installation's SYSTEM and USER
// folders, where an installed system keeps its libraries for changes and its removal. A program
// folder or installation directory that is empty or relative (no drive, no share) contributes
// nothing.
std::vector<std::string> LibraryFolders(std::string_view programFolder, std::string_view installDir);

// A library is named by its file name alone: no "\", "/" or ":" (which would name a folder,
// a drive or a stream) and not empty.
bool IsPlainLibraryName(std::string_view name);

// The file a name stands for, as the system's loader reads it: a name without any "." gets
// ".dll".
std::string LibraryFileName(std::string_view name);

// The full path of the library in the first folder where exists() says it is; nothing when no
// folder holds it or the name is not a plain one.
std::optional<std::string> FindLibrary(std::string_view name, const std::vector<std::string>& folders,
                                       const std::function<bool(const std::string&)>& exists);

// The file names of the libraries the product's description names ("Library" of any section), each
// once (letter case ignored), in the order named; names that are no plain file name are left out.
std::vector<std::string> DescribedLibraryFiles(const TIDFTextFile& description);

}  // namespace kor
