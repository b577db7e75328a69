// The wizard's rules for a chosen directory and program group.
#include "model/ChoiceRules.h"

#include <string_view>

#include "platform/TextUtil.h"

namespace kor {

namespace {

// Only the ASCII letters A-Z and a-z count as a drive letter, so no byte of any code page above
// 127 passes as one.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// One backslash only: "C:\dir\\" becomes "C:\dir\", and "C:\" becomes "C:".
std::string WithoutTrailingBackslash(const std::string& path) {
    if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
    return path;
}

bool LooksLikeDriveRoot(const std::string& dir) {
    // Only the length and the characters after the first are tested: "D:\" and "D:" are true,
    // "D:\x" is false.
    if (dir.size() == 3 && dir.substr(1, 2) == ":\\") return true;
    return dir.size() == 2 && dir[1] == ':';
}

bool IsRootedDirectory(const std::string& dir) {
    if (dir.size() >= 2 && dir[0] == '\\' && dir[1] == '\\') return true;
    // "C:" and "C:\Prog" pass, "C:Prog" does not (it depends on that drive's current directory),
    // and "\\srv\share" passes by the line above.
    return dir.size() >= 2 && IsLetter(dir[0]) && dir[1] == ':' && (dir.size() == 2 || dir[2] == '\\');
}

bool HoldsPathListSeparator(const std::string& dir) { return dir.find(';') != std::string::npos; }

bool IsAcceptableGroupName(const std::string& name) {
    if (TrimControl(name).empty()) return false;
    std::size_t start = 0;
    for (;;) {
        // The name is walked one backslash-separated part at a time, so a leading, doubled or
        // trailing backslash gives an empty part and a refusal.
        std::size_t end = name.find('\\', start);
        std::string_view part =
            std::string_view(name).substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string_view trimmed = TrimControl(part);
        // A part of only dots, such as "." or "..", is refused: "Apps\..\X" fails at its second
        // part.
        if (trimmed.empty() || trimmed.find_first_not_of('.') == std::string_view::npos) return false;
        if (part.find(':') != std::string_view::npos || part.find('/') != std::string_view::npos) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace kor
