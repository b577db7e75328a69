// The mode procedures and the framing of the libraries' run.
#include "engine/ModeSteps.h"

#include "engine/InstallRecord.h"
#include "engine/Steps.h"
#include "engine/UseCounts.h"
#include "model/Selection.h"
#include "model/WorkTrees.h"
#include "platform/LogFiles.h"
#include "platform/ScopeGuard.h"

namespace kor {
namespace {

constexpr std::uint32_t kPlatformNT = 2;

bool HasTopLevelSubsystem(const TSysTree& tree) { return tree.ChildCount() > 0; }

struct TLinkLists {
    TLinkList Menu, Desktop;
};

TLinkLists CollectLinkLists(const TSysTree& tree) {
    TLinkLists lists;
    CollectLinks(tree, lists.Menu, 0);
    CollectLinks(tree, lists.Desktop, 1);
    return lists;
}

// The shortcuts of the subsystems that are no longer unmarked members of the tree after the
// libraries' run: those set up. The top-level ones the follow-up dropped from the tree were not
// set up and their files are deleted, so their shortcuts are left out as well.
void CreateSetUpLinks(TStepContext& context, TLinkLists before) {
    TLinkLists after = CollectLinkLists(context.Choices.InstallTree);
    RemoveCommonLinks(before.Menu, after.Menu);
    RemoveCommonLinks(before.Menu, context.NotSetMenuLinks);
    PrefixLinks(context, before.Menu);
    RemoveCommonLinks(before.Desktop, after.Desktop);
    RemoveCommonLinks(before.Desktop, context.NotSetDesktopLinks);
    PrefixLinks(context, before.Desktop);
    MAKEPRGGRPHOLDER(context, before.Desktop, before.Menu);
}

// The extraction has raised the use counts of every subsystem to add; until the registry
// records them, those uses are owed back.
void NoteUnrecordedUses(TStepContext& context) {
    context.UnrecordedUses.clear();
    for (TSysNode* node : context.Choices.InstallTree.AllNodes())
        if (!node->Info.Marked) context.UnrecordedUses[node->Info.Number] = node->Info.Archive;
}

// An addition that ended without recording its subsystems gives their uses back, so the counts
// again match the subsystems recorded as installed and a later removal can bring them to 0.
void GiveBackUnrecordedUses(TStepContext& context) {
    if (context.Settings.InstallTypeCheck && !context.UnrecordedUses.empty()) {
        Log(" giving back the uses of the subsystems not added");
        TArchiveList archives;
        ArchivesOfUses(context.UnrecordedUses, archives);
        ReleaseArchiveUses(context, context.Choices.InstallDir, archives, false);
    }
    context.UnrecordedUses.clear();
}

std::string WithoutTrailingBackslash(std::string dir) {
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();
    return dir;
}

// What a first installation did before its libraries ran, taken back in reverse when a later
// step fails or the run is cancelled, whatever the cancellation says: its PATH entries, the
// system's key, then the files and folders the run made. The machine is left as it was (but for
// an earlier key a description that installs anew had deleted).
void TakeBackFirstInstallation(TStepContext& context, bool pathWritten) {
    Log(" taking back the installation");
    const std::string& installDir = context.Choices.InstallDir;
    if (pathWritten) (void)DELPATH(context, WithoutTrailingBackslash(installDir));
    (void)ClearRegistry(context);
    RemoveRunCreations(context.Created, installDir);
    context.Success = false;
}

}  // namespace

void INSTALL(TStepContext& context) {
    Log(" IN procedure INSTALL");
    context.Success = false;
    if (!SEARCHFILES(context)) return;
    const std::string& installDir = context.Choices.InstallDir;
    auto done = [] { Log(" OUT procedure INSTALL"); };
    if (!NotFailed(MAKEDIRSTRUCT(context, installDir))) return done();
    NoteSourceDigests(context);
    if (!EXTRACTCOMPONENTSFILES(context)) {
        // Nothing is recorded yet: the run takes back the files it wrote and what it made.
        RemoveRunCreations(context.Created, installDir);
        return done();
    }
    if (!context.Settings.InstallTypeCheck) {
        AddProcessPath(installDir);
        INSTALLCONTINUE(context);
        return done();
    }
    // From here on a step that fails or is cancelled takes back what the run did.
    if (!WasDone(WRITEREG(context))) {
        TakeBackFirstInstallation(context, false);
        return done();
    }
    if (!WasDone(REGISTERCOMPONENTPATH(context, WithoutTrailingBackslash(installDir)))) {
        TakeBackFirstInstallation(context, true);
        return done();
    }
    if (context.PlatformId == kPlatformNT) {
        Log(" OS platform is Windows NT");
        INSTALLCONTINUE(context);
    } else {
        Log(" OS platform is Windows 9x");
        // Without the saved state and its shortcut nothing would continue after the restart:
        // the run fails (MAKESAVEINT has said why) and Windows is not restarted.
        if (!MAKESAVEINT(context)) {
            TakeBackFirstInstallation(context, true);
            return done();
        }
        RebootMessage(context.Reporter);
        context.Settings.RestartRequested = true;
        Log(" reboot windows");
    }
    done();
}

void INSTALLCONTINUE(TStepContext& context) {
    Log(" IN procedure INSTALLCONTINUE");
    context.Success = true;
    TLinkLists before = CollectLinkLists(context.Choices.InstallTree);
    Log(" created lists of links");
    // A first installation, not its continuation after a restart, holds the record of what its
    // run made and takes it back when the libraries' run is cancelled (the libraries have taken
    // back their own work when told of the abort). Failed, the libraries' run has rolled the
    // installation back itself.
    const bool takesBack = context.Settings.InstallTypeCheck && !context.Settings.ContinueMode;
    if (!PROCDLLS(context, TLibraryMode::Install)) {
        if (takesBack && context.Progress.Terminated()) TakeBackFirstInstallation(context, true);
    } else if (HasTopLevelSubsystem(context.Choices.InstallTree)) {
        // Machine-wide records that could not be written: the step has said why. Without them
        // the system could be neither changed nor removed: the installation is rolled back, its
        // libraries told to remove what they set up.
        const bool recorded = !context.Settings.InstallTypeCheck || NotFailed(REGISTERCOMP(context));
        bool registered = false;
        if (recorded) {
            CreateSetUpLinks(context, std::move(before));
            registered = !context.Settings.InstallTypeCheck || UNINSTALLCOPY(context);
        }
        if (!recorded || !registered) {
            context.Success = false;
            if (context.Settings.InstallTypeCheck) {
                RollbackInstall(context);
                DeleteUninstallEntry(context.Settings.SystemName);
            }
        }
    }
    Log(" OUT procedure INSTALLCONTINUE");
}

bool AddDeleteComponents(TStepContext& context) {
    context.Success = false;
    if (!ADDCOMP(context)) return false;
    if (!DELCOMP(context)) return false;
    RefreshUninstallEntrySize(context);
    context.Success = true;
    return true;
}

bool ADDCOMP(TStepContext& context) {
    Log(" IN function ADDCOMP");
    TSysTree& tree = context.Choices.InstallTree;
    if (!HasTopLevelSubsystem(tree)) {
        Log(" OUT function ADDCOMP");
        return true;
    }
    if (!FINDREQFILES(context) || !ArchivesUnchanged(context)) return false;
    SaveMarks(tree);
    bool result = false;
    if (EXTRACTCOMPONENTSFILES(context)) {
        NoteUnrecordedUses(context);
        TLinkLists before = CollectLinkLists(tree);
        Log(" adding components");
        bool recorded = false;
        if (PROCDLLS(context, TLibraryMode::Install)) {
            // Cancelled by now, the registry step records nothing; failed, it recorded nothing.
            const bool cancelled = context.Progress.Terminated();
            if (NotFailed(ADDDELREGCOMP(context, true))) {
                recorded = !cancelled;
                CreateSetUpLinks(context, std::move(before));
                result = true;
            }
        }
        if (recorded)
            context.UnrecordedUses.clear();
        else
            GiveBackUnrecordedUses(context);
    }
    Log(" OUT function ADDCOMP");
    return result;
}

bool PROCDLLS(TStepContext& context, TLibraryMode mode) {
    Log(" IN function PROCDLLS");
    TLibraryRunResult run;
    const TScopeGuard leave([&context, mode] {
        if (mode == TLibraryMode::Install) context.SavedInstallTree.reset();
        Log(" OUT function PROCDLLS");
    });
    run = RunLibraries(context, mode);
    // A run left through its clean-ups (cancelled) has set up nothing worth reporting: a
    // Success that stayed set would turn a cancelled installation into a completed one.
    if (run.Exited) {
        run.Result = false;
        context.Success = false;
    } else if (mode == TLibraryMode::Install) {
        if (run.Result)
            DELNOTSETSYSTEMS(context);
        else if (context.Choices.ActionMode == amInstall)
            RollbackInstall(context);
        else
            DELNOTSETSYSTEMS(context);
    }
    return run.Result;
}

void RollbackInstall(TStepContext& context) {
    TSysTree& install = context.Choices.InstallTree;
    TSysTree& remove = context.Choices.RemoveTree;
    remove.DeleteChildren();
    if (context.SavedInstallTree) RemoveUnmarked(*context.SavedInstallTree, true);
    RemoveUnmarked(install, true);
    MarkCommon(install, context.SavedInstallTree.get());
    MergeInto(install, &remove);
    UNINSTALL(context);
    context.Success = false;
}

void ReportResult(TStepContext& context) {
    if (context.Settings.RestartRequested) return;
    TInstallChoices& choices = context.Choices;
    choices.Cancelled = context.Progress.Terminated();
    switch (choices.ActionMode) {
    case amInstall: choices.Succeeded = HasTopLevelSubsystem(choices.InstallTree) && context.Success; break;
    case amAddRemove: choices.Succeeded = context.Success; break;
    case amUninstall:
        if (context.Success) {
            WriteUninstallSystemName(context.Settings.SystemName);
            // The whole system is gone: an entry left in the list of installed programs would
            // name a deleted uninst.idf, whether the uninstaller or the wizard started this.
            DeleteUninstallEntry(context.Settings.SystemName);
            choices.Succeeded = true;
        } else {
            choices.Succeeded = false;
        }
        break;
    }
}

void DispatchActionMode(TStepContext& context) {
    switch (context.Choices.ActionMode) {
    case amInstall:
        if (context.Settings.ContinueMode) {
            ReadSavedInfo(context);
            INSTALLCONTINUE(context);
        } else {
            INSTALL(context);
        }
        break;
    case amAddRemove: AddDeleteComponents(context); break;
    case amUninstall: UNINSTALL(context); break;
    }
}

}  // namespace kor
