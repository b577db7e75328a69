// The registry records of installed subsystems.
#include "shell/InstRecords.h"

namespace kor {

bool RegisterInstalled(const TCustomSysNode& tree, TRegKey& key, int mode) {
    for (int i = 0; i < tree.ChildCount(); ++i) {
        const TSysNode& node = *tree.GetChild(i);
        const std::string& name = node.Info.ShortName;
        if (mode == rmRegister && node.Info.Marked && !key.ValueExists(name)) {
            if (!key.WriteString(name, "Installed")) return false;
        } else if (mode == rmUnregister && !node.Info.SavedMark && key.ValueExists(name)) {
            if (!key.DeleteValue(name)) return false;
        }
        if (!RegisterInstalled(node, key, mode)) return false;
    }
    return true;
}

}  // namespace kor
