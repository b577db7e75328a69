// The registry records of an installation: one string value per installed subsystem under the
// system's "SubSystems" key, named by the subsystem's short name, and one per shortcut made under
// the key of its folder (Win32 only).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/SysTree.h"
#include "platform/Registry.h"
#include "shell/SystemKey.h"

namespace kor {

enum TRecordMode : int { rmRegister = 1, rmUnregister = 2 };

// Walks every node of the tree, a node before its children: rmRegister writes "Installed"
// under the short name of every Marked node that has no record yet (existing records are left
// as they are); rmUnregister deletes the record of every node whose SavedMark is false. Any
// other mode only walks. Stops at the first write or delete that fails and returns false.
bool RegisterInstalled(const TCustomSysNode& tree, TRegKey& key, int mode);

// The shortcut records of the menu's folder or of the desktop's (desktop), for items in the "|"
// field form. Only names that keep their shortcut inside the folder are recorded: no other is
// ever made.
// True once the installation records its shortcuts (an older one does not).
bool ShortcutsRecorded();
// Records the items' names with their targets, creating the key; existing records are left as
// they are. False when a record cannot be written.
bool RecordShortcuts(bool desktop, const std::vector<std::string>& items);
// Takes the items' names out of the record, where there is one. False when one cannot be deleted.
bool ForgetShortcuts(bool desktop, const std::vector<std::string>& items);
// The recorded shortcuts as items that give their names ("|||name"); nothing when the
// installation has no record of the folder's shortcuts.
std::optional<std::vector<std::string>> RecordedShortcuts(bool desktop);

}  // namespace kor
