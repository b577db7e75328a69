// A shortcut item of a program group as the description and the engine write it: up to five
// fields separated by "|" (target, arguments, icon file, name, description), missing trailing
// fields empty. Portable, so the field rules are tested natively.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kor {

struct TLinkItem {
    std::string Target;
    std::string Arguments;
    std::string IconFile;
    std::string Name;  // the .lnk file's name without its extension
    std::string Description;
};

// The next field: the text up to the first "|", which is removed from the text with the "|";
// with no "|" left the whole rest is the field and the text becomes empty.
std::string NextLinkField(std::string& text);
TLinkItem SplitLinkItem(std::string text);
// The directory part of a target, up to and including its last "\" (empty without one).
std::string LinkWorkingDirectory(std::string_view target);

// Makes every item's target a path under the installation directory, as the shortcuts of an
// installation are created.
void PrefixLinkTargets(std::string_view installDir, std::vector<std::string>& items);
// True when the item's name keeps its shortcut inside the group folder: the archive reader's
// rule for a member name ("/" read as "\"), so no "..", drive, stream or device name.
bool IsSafeLinkName(const std::string& name);
// The shortcut file of an item in a group folder: the folder, "\", the name and ".lnk".
std::string LinkFileName(std::string_view groupFolder, const TLinkItem& item);

}  // namespace kor
