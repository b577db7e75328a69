// The registry records of an installation.
#include "shell/InstRecords.h"

#include "model/WorkTrees.h"
#include "shell/LinkItem.h"

namespace kor {

namespace {

// desktop picks the desktop's shortcut key; otherwise the menu's key is used.
const char* ShortcutsKey(bool desktop) { return desktop ? kDesktopShortcutsKey : kMenuShortcutsKey; }

}  // namespace

bool RegisterInstalled(const TCustomSysNode& tree, TRegKey& key, int mode) {
    if (mode == rmRegister) {
        std::vector<std::string> names;
        // rmRegister takes the marked names of the whole tree at once instead of walking it here.
        // A name that already has a record keeps it, and the first failing write returns false.
        ListMarkedNames(tree, names);
        for (const std::string& name : names)
            if (!key.ValueExists(name) && !key.WriteString(name, kInstalledRecord)) return false;
        return true;
    }
    // Every other mode recurses over the children, a node before its descendants. Only
    // rmUnregister deletes, and only a record that exists for a node whose SavedMark is false.
    for (int i = 0; i < tree.ChildCount(); ++i) {
        const TSysNode& node = *tree.GetChild(i);
        const std::string& name = node.Info.ShortName;
        if (mode == rmUnregister && !node.Info.SavedMark && key.ValueExists(name)) {
            if (!key.DeleteValue(name)) return false;
        }
        // A failure anywhere below stops the walk and passes false up.
        if (!RegisterInstalled(node, key, mode)) return false;
    }
    return true;
}

bool ShortcutsRecorded() { return RegistryKeyExists(HKEY_LOCAL_MACHINE, kShortcutsKey); }

bool RecordShortcuts(bool desktop, const std::vector<std::string>& items) {
    TRegKey key;
    // Create makes the key when it is missing, so the first installation can record its shortcuts.
    if (!key.Create(HKEY_LOCAL_MACHINE, ShortcutsKey(desktop))) return false;
    for (const std::string& text : items) {
        const TLinkItem item = SplitLinkItem(text);
        // Names that would leave the folder are skipped without failing. An existing record keeps
        // its earlier target.
        if (IsSafeLinkName(item.Name) && !key.ValueExists(item.Name) && !key.WriteString(item.Name, item.Target))
            return false;
    }
    return true;
}

bool ForgetShortcuts(bool desktop, const std::vector<std::string>& items) {
    TRegKey key;
    // When the key cannot be opened, this succeeds only if the key does not exist at all, so an
    // absent record is nothing to forget.
    if (!key.Open(HKEY_LOCAL_MACHINE, ShortcutsKey(desktop), KEY_READ | KEY_WRITE))
        return !RegistryKeyExists(HKEY_LOCAL_MACHINE, ShortcutsKey(desktop));
    for (const std::string& text : items) {
        const std::string name = SplitLinkItem(text).Name;
        // Only names that have a record are deleted; a name that is absent is not an error.
        if (key.ValueExists(name) && !key.DeleteValue(name)) return false;
    }
    return true;
}

std::optional<std::vector<std::string>> RecordedShortcuts(bool desktop) {
    TRegKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, ShortcutsKey(desktop))) return std::nullopt;
    std::vector<std::string> items;
    // Each name becomes an item with empty target, arguments and icon fields, so SplitLinkItem
    // gives the name back as the fourth field with an empty description.
    for (const std::string& name : key.ValueNames()) items.push_back("|||" + name);
    return items;
}

}  // namespace kor
