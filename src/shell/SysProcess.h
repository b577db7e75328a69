// Starting a program of the system and waiting for it (Win32 only).
#pragma once

#include <optional>
#include <string>

namespace kor {

// Starts program with the arguments (the command line is program, a blank and the arguments),
// hidden or shown as showCommand says, with the caller's environment and current directory;
// waits until it ends. Its exit code; none when it could not be started or its end not read.
[[nodiscard]] std::optional<unsigned long> RunAndWait(const std::string& program, const std::string& arguments,
                                        unsigned short showCommand);

// The full path of a program in the system directory (e.g. "reg.exe"), quoted when it holds
// blanks, so that starting it never searches the current or the start directory.
std::string SystemProgram(const std::string& fileName);

}  // namespace kor
