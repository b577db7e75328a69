// The PATH editing rules on text.
#include "shell/PathRules.h"

#include <vector>

#include "platform/TextUtil.h"

namespace kor {

std::string InstallPathEntry(std::string_view installDir, std::string_view folder) {
    // The parts are joined with a single "\"; nothing is trimmed from either part.
    return std::string(installDir) + "\\" + std::string(folder);
}

std::vector<std::string> InstallPathEntries(std::string_view installDir) {
    // The SYSTEM folder's entry comes first, then the USER folder's.
    return {InstallPathEntry(installDir, kPathSystemFolder), InstallPathEntry(installDir, kPathUserFolder)};
}

namespace {

// At least one piece is always returned: "" gives [""], "a;;b" gives ["a","","b"], and a trailing
// separator gives an empty last piece.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + 1);
    }
}

// A line ends at "\r", "\n" or "\r\n". A final line ending adds no empty line, but a blank line in
// the middle is kept as an empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        std::size_t next = end + 1;
        if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        text.remove_prefix(next);
    }
    return lines;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameNameAsciiCase(text.substr(0, prefix.size()), prefix);
}

// Length of the PATH prefix the line starts with ("PATH ", "SET PATH ", "SET PATH="), or 0.
std::size_t PathPrefixLength(std::string_view line) {
    // "PATH " is 5 characters, and "SET PATH " and "SET PATH=" are 9. A line lacking the space or
    // "=", such as "PATHEXT=", is not a PATH line.
    if (StartsWithNoCase(line, "PATH ")) return 5;
    if (StartsWithNoCase(line, "SET PATH ") || StartsWithNoCase(line, "SET PATH=")) return 9;
    return 0;
}

bool IsEmptyPathLine(std::string_view line) {
    // This recognises a PATH line left with no entries or only %PATH%. For example, "SET
    // PATH=%PATH%;C:\App" rebuilt without C:\App becomes "SET PATH=%PATH%".
    line = TrimControl(line);
    return SameNameAsciiCase(line, "PATH") || SameNameAsciiCase(line, "SET PATH=") ||
           SameNameAsciiCase(line, "SET PATH=%PATH%");
}

}  // namespace

// Entries compare by ASCII case only, with no trimming and no folding of a trailing "\": "C:\App"
// and "C:\App\" differ.
bool SamePathEntry(std::string_view a, std::string_view b) { return SameNameAsciiCase(a, b); }

std::string EditPathValue(std::string_view value, std::string_view dir, bool add) {
    std::string rest;
    for (std::string_view entry : SplitAt(value, ';')) {
        // Empty entries and every copy of dir are dropped, and adding puts dir first. "a;;C:\X;b"
        // with dir "c:\x" gives "c:\x;a;b" when adding and "a;b" when not. With nothing else left,
        // adding gives dir followed by ";".
        if (entry.empty() || SamePathEntry(entry, dir)) continue;
        if (!rest.empty()) rest += ';';
        rest += entry;
    }
    return add ? std::string(dir) + ";" + rest : rest;
}

std::string EditProcessPathValue(std::string_view value, std::string_view dir, bool add) {
    // Unlike EditPathValue, empty entries are kept and no trailing ";" appears. first records
    // whether a separator is still unneeded; when adding, dir is already in the result. An empty
    // value gives just dir, or nothing.
    std::string result = add ? std::string(dir) : std::string();
    bool first = !add;
    if (value.empty()) return result;
    for (std::string_view entry : SplitAt(value, ';')) {
        if (SamePathEntry(entry, dir)) continue;
        if (!first) result += ';';
        result += entry;
        first = false;
    }
    return result;
}

std::string ProcessPathWithInstallDirs(std::string_view installDir, std::string_view oldPath) {
    std::string d(installDir);
    if (d.empty() || d.back() != '\\') d += '\\';
    // Each folder ends with "\", and installDir gets a "\" only when it lacks one. "C:\App" gives
    // "C:\App\EXE\;C:\App\SYSTEM\;C:\App\USER\" ahead of the old path.
    std::string dirs = d + "EXE\\;" + d + "SYSTEM\\;" + d + "USER\\";
    return oldPath.empty() ? dirs : dirs + ";" + std::string(oldPath);
}

std::optional<std::string> EditAutoexecText(const std::optional<std::string>& content, std::string_view dir,
                                            std::string_view shortDir, bool add) {
    // With no file, adding makes a one-line file that appends dir, and removing returns no content
    // to write.
    if (!content) {
        if (!add) return std::nullopt;
        return "SET PATH=%PATH%;" + std::string(dir);
    }
    std::vector<std::string> lines;
    for (std::string_view read : SplitLines(*content)) {
        std::string_view line = TrimControl(read);
        std::size_t prefixLength = PathPrefixLength(line);
        // REM lines and non-PATH lines are kept, only trimmed.
        if (StartsWithNoCase(line, "REM") || prefixLength == 0) {
            lines.emplace_back(line);
            continue;
        }
        std::string rebuilt(line.substr(0, prefixLength));
        // The line keeps its own prefix. Entries are trimmed and empty ones dropped, and dir
        // matches in either its long or its short form.
        for (std::string_view entry : SplitAt(TrimControl(line.substr(prefixLength)), ';')) {
            entry = TrimControl(entry);
            if (entry.empty()) continue;
            if (SamePathEntry(entry, dir) || SamePathEntry(entry, shortDir)) {
                if (add) return std::nullopt;  // already on the PATH: the file stays as it is
                continue;
            }
            rebuilt.append(entry).append(";");
        }
        // Drops the ";" left after the last kept entry.
        if (!rebuilt.empty() && rebuilt.back() == ';') rebuilt.pop_back();
        if (!IsEmptyPathLine(rebuilt)) lines.push_back(std::move(rebuilt));
    }
    // When adding, a new last line puts dir ahead of the existing PATH.
    if (add) lines.push_back("SET PATH=" + std::string(dir) + ";%PATH%");
    // Lines are joined with "\r\n", with no final line ending.
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) result += "\r\n";
        result += lines[i];
    }
    return result;
}

}  // namespace kor
