// The scripted steps.
#include "StepDoubles.h"

#include <algorithm>

namespace kor {
namespace test {

// A function-local static, created on the first call and shared by every double and every test, so
// its contents outlive a test until ResetSteps is called.
TStepScript& Steps() {
    static TStepScript script;
    return script;
}

// Assigning a default script clears Calls, Results, Cancelled and Actions and restores the
// defaults: both library runs succeed, InstallDirExistedBefore is false.
void ResetSteps() { Steps() = TStepScript{}; }

}  // namespace test

namespace {

// The name is recorded before anything else, so a step shows up in Calls even when its action or
// result fails; the action runs only when a context is passed, doubles called with nullptr fall
// back to Results, and a name with no scripted result counts as true.
bool Step(const std::string& name, TStepContext* context) {
    test::TStepScript& script = test::Steps();
    script.Calls.push_back(name);
    auto action = script.Actions.find(name);
    if (action != script.Actions.end() && context) return action->second(*context);
    auto result = script.Results.find(name);
    return result == script.Results.end() || result->second;
}

// Cancelled is checked after Step has run, so the call is still recorded and its action still
// runs, and it wins over the result: a step scripted false and cancelled reports Cancelled.
TStepResult Outcome(const std::string& name, TStepContext& context) {
    const bool result = Step(name, &context);
    if (test::Steps().Cancelled.contains(name)) return TStepResult::Cancelled;
    return result ? TStepResult::Done : TStepResult::Failed;
}

}  // namespace

TStepResult WRITEREG(TStepContext& c) { return Outcome("WRITEREG", c); }
TStepResult REGISTERCOMP(TStepContext& c) { return Outcome("REGISTERCOMP", c); }
// The mode is folded into the recorded name so tests can tell the two calls apart.
TStepResult ADDDELREGCOMP(TStepContext& c, bool registerMode) {
    return Outcome(registerMode ? "ADDDELREGCOMP register" : "ADDDELREGCOMP unregister", c);
}
TStepResult ClearRegistry(TStepContext& c) { return Outcome("ClearRegistry", c); }
// The comma operator records the call and then returns InstallPath; any Results entry for it is
// ignored.
std::string ReadInstallPath() { return Step("ReadInstallPath", nullptr), test::Steps().InstallPath; }
TRegisteredInstallation ReadRegisteredInstallation() {
    return {test::Steps().InstallPath, {}, test::Steps().InstallDirExistedBefore};
}

// PlatformId is filled with 2 only when still zero, and only after Outcome, so an action still
// sees the value the test set.
TStepResult REGISTERCOMPONENTPATH(TStepContext& c, const std::string& dir) {
    const TStepResult result = Outcome("REGISTERCOMPONENTPATH " + dir, c);
    if (!c.PlatformId) c.PlatformId = 2;
    return result;
}
TStepResult DELPATH(TStepContext& c, const std::string& dir) { return Outcome("DELPATH " + dir, c); }
void AddProcessPath(const std::string& dir) { Step("AddProcessPath " + dir, nullptr); }

// Every entry of a that also appears in b is removed, duplicates included.
void RemoveCommonLinks(TLinkList& a, const TLinkList& b) {
    std::erase_if(a, [&b](const std::string& link) { return std::find(b.begin(), b.end(), link) != b.end(); });
}
// With InstallDir C:\inst, EXE\a.exe becomes C:\inst\EXE\a.exe.
void PrefixLinks(const TStepContext& context, TLinkList& links) {
    for (std::string& link : links) link = context.Choices.InstallDir + "\\" + link;
}
// The lists are stored after Step, whatever its scripted result, so tests can check what was
// passed.
void MAKEPRGGRPHOLDER(TStepContext& c, const TLinkList& desktop, const TLinkList& menu) {
    Step("MAKEPRGGRPHOLDER", &c);
    test::Steps().CreatedDesktop = desktop;
    test::Steps().CreatedMenu = menu;
}
void DELPRGGRPHOLDER(TStepContext& c, const TLinkList&, const TLinkList&) { Step("DELPRGGRPHOLDER", &c); }
void DeleteProgramGroup(TStepContext& c) { Step("DeleteProgramGroup", &c); }

bool UNINSTALLCOPY(TStepContext& c) { return Step("UNINSTALLCOPY", &c); }
void WriteUninstallSystemName(const std::string&) { Step("WriteUninstallSystemName", nullptr); }
void RefreshUninstallEntrySize(TStepContext& c) { Step("RefreshUninstallEntrySize", &c); }
void DeleteUninstallEntry(const std::string&) { Step("DeleteUninstallEntry", nullptr); }

TLibraryRunResult RunLibraries(TStepContext& c, TLibraryMode mode) {
    test::TStepScript& script = test::Steps();
    script.Calls.push_back("RunLibraries " + std::to_string(static_cast<int>(mode)));
    // With a LibraryAction the action runs and the scripted result is returned without marking any
    // node.
    if (script.LibraryAction) {
        script.LibraryAction(c, mode);
        return mode == TLibraryMode::Install ? script.Libraries : script.RemovalLibraries;
    }
    const TLibraryRunResult result = mode == TLibraryMode::Install ? script.Libraries : script.RemovalLibraries;
    // Nodes are marked only for a run that succeeded and was not exited, on the tree that belongs
    // to the mode.
    if (result.Result && !result.Exited) {
        TSysTree& tree = mode == TLibraryMode::Install ? c.Choices.InstallTree : c.Choices.RemoveTree;
        for (TSysNode* node : tree.AllNodes()) node->Info.Marked = true;
    }
    return result;
}

bool SEARCHFILES(TStepContext& c) { return Step("SEARCHFILES", &c); }
bool FINDREQFILES(TStepContext& c) { return Step("FINDREQFILES", &c); }
bool MAKESAVEINT(TStepContext& c) { return Step("MAKESAVEINT", &c); }
void RebootMessage(TReporter&) { Step("RebootMessage", nullptr); }
void ReadSavedInfo(TStepContext& c) { Step("ReadSavedInfo", &c); }

}  // namespace kor
