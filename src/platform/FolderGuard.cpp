// The textual half of recognising guarded folders, shared by both builds.
#include "platform/FolderGuard.h"

#include <vector>

#include "platform/FileTree.h"
#include "platform/TextUtil.h"

namespace kor {

// "\\?\UNC\srv\share\..\x" loses its prefix and keeps "\\" and its two fixed parts, which ".."
// cannot pop, giving "\\SRV\SHARE\X"; "c:/a/../b. " gives "C:\B".
std::string ComparableFolderForm(std::string_view path) {
    std::string text(path);
    for (char& c : text)
        if (c == '/') c = '\\';
    std::string head;
    std::string_view rest(text);
    auto dropPrefix = [&rest](std::string_view prefix) {
        if (rest.size() < prefix.size() || !SameNameAsciiCase(rest.substr(0, prefix.size()), prefix)) return false;
        rest.remove_prefix(prefix.size());
        return true;
    };
    std::size_t fixed = 0;  // components ".." cannot climb above: a share's server and name
    // "\\?\C:\x" drops only "\\?\" and falls to the drive test on what remains, while a plain
    // leading "\\" counts as a share.
    if (dropPrefix("\\\\?\\UNC\\") || dropPrefix("\\\\.\\UNC\\") ||
        (!dropPrefix("\\\\?\\") && !dropPrefix("\\\\.\\") && dropPrefix("\\\\"))) {
        head = "\\\\";
        fixed = 2;
    } else if (rest.size() >= 2 && rest[1] == ':') {
        fixed = 1;
    }
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t slash = rest.find('\\');
        std::string part(rest.substr(0, slash));
        if (part == "..") {
            if (parts.size() > fixed) parts.pop_back();
        } else {
            // Windows drops trailing dots and blanks; a drive's or a share's own name stays.
            if (parts.size() >= fixed)
                while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
            if (!part.empty()) parts.push_back(UpperAscii(part));
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::string form = head;
    for (std::size_t i = 0; i < parts.size(); ++i) form += (i ? "\\" : "") + parts[i];
    return form;
}

bool IsSameFolder(const std::string& a, const std::string& b) {
    // Both are made full paths first, so relative spellings resolve against the current directory.
    return !a.empty() && !b.empty() && ComparableFolderForm(FullPathName(a)) == ComparableFolderForm(FullPathName(b));
}

// A drive is exactly two characters with a colon second. A share root has at most one backslash
// after the leading pair, so "\\S\SH" is a root and "\\S\SH\X" is not.
bool IsVolumeRootForm(const std::string& comparable) {
    if (comparable.size() == 2 && comparable[1] == ':') return true;
    if (!comparable.starts_with("\\\\")) return false;
    const std::string_view rest = std::string_view(comparable).substr(2);
    const std::size_t slash = rest.find('\\');
    return slash == std::string_view::npos || rest.find('\\', slash + 1) == std::string_view::npos;
}

}  // namespace kor
