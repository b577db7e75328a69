// The registry records of installed subsystems: one string value per subsystem under the
// system's "SubSystems" key, named by the subsystem's short name (Win32 only).
#pragma once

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

}  // namespace kor
