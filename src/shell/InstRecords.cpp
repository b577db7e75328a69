// The registry records of installed subsystems.
#include "shell/InstRecords.h"

#include "model/WorkTrees.h"

namespace kor {

bool RegisterInstalled(const TCustomSysNode& tree, TRegKey& key, int mode) {
    if (mode == rmRegister) {
        std::vector<std::string> names;
        ListMarkedNames(tree, names);
        for (const std::string& name : names)
            if (!key.ValueExists(name) && !key.WriteString(name, kInstalledRecord)) return false;
        return true;
    }
    for (int i = 0; i < tree.ChildCount(); ++i) {
        const TSysNode& node = *tree.GetChild(i);
        const std::string& name = node.Info.ShortName;
        if (mode == rmUnregister && !node.Info.SavedMark && key.ValueExists(name)) {
            if (!key.DeleteValue(name)) return false;
        }
        if (!RegisterInstalled(node, key, mode)) return false;
    }
    return true;
}

}  // namespace kor
