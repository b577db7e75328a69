// Scripted stand-ins for the steps other parts of the engine provide, for the tests of the
// mode procedures and the thread: each records its name in the order called and returns what
// the test chose (true by default), or runs the test's own action. A step that lands for real
// leaves this list as it leaves the product's stand-ins.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Steps.h"

namespace kor::test {

struct TStepScript {
    std::vector<std::string> Calls;
    std::map<std::string, bool> Results;
    // Steps that report the run cancelled (those that return a TStepResult); a false result
    // makes one report a failure.
    std::set<std::string> Cancelled;
    std::map<std::string, std::function<bool(TStepContext&)>> Actions;
    // The outcome of the installation run (mode 1) and of the removal run (mode 2). Without a
    // LibraryAction a run that succeeds marks every node of its tree, as the libraries mark
    // what they set up or removed.
    TLibraryRunResult Libraries{true, false};
    TLibraryRunResult RemovalLibraries{true, false};
    std::function<void(TStepContext&, TLibraryMode mode)> LibraryAction;
    // What ReadInstallPath and ReadRegisteredInstallation answer.
    std::string InstallPath;
    std::optional<bool> InstallDirExistedBefore = false;
    // The install directory PrefixLinks and MAKEPRGGRPHOLDER saw, for the shortcut tests.
    std::vector<std::string> CreatedDesktop, CreatedMenu;
};

// The script the doubles follow; reset by ResetSteps.
TStepScript& Steps();
void ResetSteps();

}  // namespace kor::test
