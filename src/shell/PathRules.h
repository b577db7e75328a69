// The PATH editing rules on text, apart from where the text is stored: the system
// environment's "Path" value (NT family), the running process's own Path, and the PATH lines
// of the start-up file autoexec.bat (9x family). Portable, so the rules are tested natively.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kor {

// The installation's directories an installation puts on the machine's PATH, in the order
// they are added (each goes in front, so the last added ends up first).
std::vector<std::string> InstallPathEntries(std::string_view installDir);
// One of them: the folder under the installation directory (given without a trailing "\").
std::string InstallPathEntry(std::string_view installDir, std::string_view folder);
inline constexpr char kPathSystemFolder[] = "SYSTEM";
inline constexpr char kPathUserFolder[] = "USER";

// Two PATH entries name the same directory: the letters a-z compared without regard to case.
bool SamePathEntry(std::string_view a, std::string_view b);

// The system's stored Path after the change: empty entries and every copy of dir are dropped,
// the rest kept in order; when adding, dir and ";" go in front (so a lone dir ends in ";").
std::string EditPathValue(std::string_view value, std::string_view dir, bool add);

// The running process's Path after the same change: only the copies of dir go, every other
// entry (an empty one too) is kept as it stands; when adding, dir goes in front.
std::string EditProcessPathValue(std::string_view value, std::string_view dir, bool add);

// The process Path with the installation's EXE, SYSTEM and USER directories in front.
std::string ProcessPathWithInstallDirs(std::string_view installDir, std::string_view oldPath);

// The new autoexec.bat for a change, from its current bytes (none when the file does not
// exist). Nothing is to be written (nullopt) when adding finds dir (or its short form) already
// on a PATH line, or when removing from a file that does not exist. Lines end in CR LF, LF or
// CR; they come back trimmed, joined with CR LF, with no line break after the last.
std::optional<std::string> EditAutoexecText(const std::optional<std::string>& content, std::string_view dir,
                                            std::string_view shortDir, bool add);

}  // namespace kor
