// The fields of a shortcut item.
#include "shell/LinkItem.h"

#include <algorithm>

#include "archive/ZipNames.h"

namespace kor {

std::string NextLinkField(std::string& text) {
    std::size_t bar = text.find('|');
    std::string field = text.substr(0, bar);
    // With no "|" the erase runs to npos and empties the text; otherwise the "|" goes too. For
    // example, "a|b" gives "a" and leaves "b".
    text.erase(0, bar == std::string::npos ? std::string::npos : bar + 1);
    return field;
}

TLinkItem SplitLinkItem(std::string text) {
    TLinkItem item;
    // Fields are taken in order, and once the text is empty every later field is empty. Anything
    // after a fifth "|" is dropped: "t|a|i|n|d|x" gives the description "d".
    item.Target = NextLinkField(text);
    item.Arguments = NextLinkField(text);
    item.IconFile = NextLinkField(text);
    item.Name = NextLinkField(text);
    item.Description = NextLinkField(text);
    return item;
}

std::string LinkWorkingDirectory(std::string_view target) {
    std::size_t slash = target.rfind('\\');
    // "C:\App\run.exe" gives "C:\App\", and "run.exe" gives an empty string.
    return slash == std::string_view::npos ? std::string() : std::string(target.substr(0, slash + 1));
}

void PrefixLinkTargets(std::string_view installDir, std::vector<std::string>& items) {
    // One "\" is always inserted, even when installDir already ends in one.
    for (std::string& item : items) item = std::string(installDir) + "\\" + item;
}

bool IsSafeLinkName(const std::string& name) {
    std::string path = name;
    // "/" is turned into "\" first, so a name written with either separator is judged by the same
    // member-name rule.
    std::replace(path.begin(), path.end(), '/', '\\');
    return IsSafeRelativeName(path);
}

std::string LinkFileName(std::string_view groupFolder, const TLinkItem& item) {
    return std::string(groupFolder) + "\\" + item.Name + ".lnk";
}

}  // namespace kor
