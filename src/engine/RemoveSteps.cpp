// Everything that takes installed things away: the whole system at uninstallation, chosen
// subsystems in an addition and removal run, the files of archives no subsystem uses any more,
// and the clean-up after an installation's libraries left subsystems not set up, with the
// questions about the subsystems that depend on those.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/DirTools.h"
#include "engine/InstallRecord.h"
#include "engine/ModeSteps.h"
#include "engine/Steps.h"
#include "engine/UseCounts.h"
#include "model/ChoiceRules.h"
#include "model/InstIDF.h"
#include "model/Selection.h"
#include "model/WorkTrees.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"

namespace kor {
namespace {

constexpr unsigned kQuestionFlags = kMbTaskModal | kMbIconQuestion | kMbYesNo;

// The node and everything below it, unmarked: no longer set up, so neither registered nor
// given shortcuts by the rest of the run.
void UnmarkSubtree(TSysNode& node) {
    node.Info.Marked = false;
    node.Info.FullyMarked = false;
    UnmarkAll(node);
}

// In the copy of a confirmed dependent, only what the libraries set up is to be removed:
// a subsystem below it that was not set up has had its files deleted already.
void UnmarkSetUp(TSysNode& copy, const TSysTree& install) {
    const TSysNode* original = install.FindNode(copy.Info.Number);
    if (original && original->Info.Marked) copy.Info.Marked = false;
    for (int i = 0; i < copy.ChildCount(); ++i) UnmarkSetUp(*copy.GetChild(i), install);
}

}  // namespace

bool UNINSTALL(TStepContext& context) {
    if (!context.Settings.InstallTypeCheck) {
        context.Success = true;
        return true;
    }
    Log(" IN procedure UNINSTALL");
    context.Success = false;
    Log(" uninstalling systems");
    if (PROCDLLS(context, TLibraryMode::Removal)) {
        DeleteInstallDir(context);
        if (WasDone(DELPATH(context, ReadInstallPath()))) {
            DeleteProgramGroup(context);
            ClearRegistry(context);
            context.Success = true;
        }
    }
    Log(" OUT procedure UNINSTALL");
    return context.Success;
}

bool DeleteInstallDir(TStepContext& context) {
    if (!context.Progress.SetStep(0, LanguageText("Удаление каталогов", "deleting of the directories"))) return true;
    const std::string directory = ReadInstallPath();
    Log(" deleting directory " + directory);
    if (!context.Progress.SetPosition(20)) return true;
    // A root or a folder of the system or of the users, however spelled, or a missing or
    // relative path (which would mean whatever the current directory is), is no directory of
    // the system's own and is left alone.
    if (!IsRootedDirectory(directory) || GuardedFolderKind(directory) != TGuardedFolder::None) {
        Log(" directory \"" + directory + "\" is not the system's own: not deleted");
        context.Progress.SetPosition(100);
        return true;
    }
    // A directory that was there before the first installation is the user's: only what the
    // installations recorded goes, and the directory only when nothing else is left in it.
    // Which it is, the uninstall file's record says, and the system's key says as well (the file
    // may be gone: on a FAT volume any user may delete it). Where neither says, the directory is
    // kept: an uninstall file that cannot be read tells nothing of whose it is either.
    TIDFTextFile uninstall;
    const TUninstallFileState state = LoadUninstallFile(directory, uninstall);
    if (state == TUninstallFileState::Unreadable) {
        Log(" the uninstall file of \"" + directory + "\" cannot be read: directory not deleted");
        context.Progress.SetPosition(100);
        return true;
    }
    const std::optional<bool> keyExistedBefore = ReadRegisteredInstallation().ExistedBefore;
    std::optional<TInstallRecord> record = ReadInstallRecord(uninstall);
    if (state == TUninstallFileState::Missing && !keyExistedBefore) {
        Log(" neither an uninstall file nor the registry says whose \"" + directory +
            "\" is: directory not deleted");
        context.Progress.SetPosition(100);
        return true;
    }
    if ((record && record->ExistedBefore) || keyExistedBefore == true) {
        if (!record) record.emplace();
        record->ExistedBefore = true;
        for (const std::string& path : DeleteRecordedInstallation(directory, uninstall, *record)) Log(" kept " + path);
        context.Progress.SetPosition(100);
        return true;
    }
    if (!DeleteDirectory(directory, nullptr)) {
        // A file in use stops the first pass at its directory; the rest still goes, and the
        // log says exactly what was left behind.
        for (const std::string& path : DeleteWhatCanBeDeleted(directory)) Log(" not deleted " + path);
    }
    context.Progress.SetPosition(100);
    return true;
}

bool DELCOMP(TStepContext& context) {
    Log(" IN function DELCOMP");
    TSysTree& remove = context.Choices.RemoveTree;
    bool result = true;
    if (context.RemovalOutcome) {
        result = *context.RemovalOutcome;
    } else if (remove.ChildCount() > 0) {
        result = false;
        SaveMarks(remove);
        TLinkList menu, desktop;
        CollectLinks(remove, menu, lkMenu);
        CollectLinks(remove, desktop, lkDesktop);
        context.RemovalArchives = std::make_unique<TArchiveList>();
        struct TFreeArchives {
            TStepContext& Context;
            ~TFreeArchives() { Context.RemovalArchives.reset(); }
        } freeArchives{context};
        CollectArchives(remove, *context.RemovalArchives, false);
        Log("");
        Log(" deleting not set components");
        context.RemovalOutcome = false;
        if (PROCDLLS(context, TLibraryMode::Removal)) {
            const bool released = DELCOMPFILES(context);
            ADDDELREGCOMP(context, false);
            PrefixLinks(context, desktop);
            PrefixLinks(context, menu);
            DELPRGGRPHOLDER(context, desktop, menu);
            // What was removed here is done with: marked, and struck out of the uses a failed
            // addition gives back, so that its uses are not given back a second time.
            for (TSysNode* node : remove.AllNodes()) {
                if (node->Info.SavedMark) continue;
                node->Info.Marked = true;
                if (released) context.UnrecordedUses.erase(node->Info.Number);
            }
            result = true;
            context.RemovalOutcome = true;
            Log(" deleting not set components successful");
        }
    }
    Log(" OUT function DELCOMP");
    return result;
}

bool DELCOMPFILES(TStepContext& context) {
    if (!context.Settings.InstallTypeCheck) return false;
    Log(" IN procedure DELCOMPFILES");
    if (!context.Progress.SetStep(0, LanguageText("Изменение реестра", "Change of the registry"))) return false;
    TArchiveList none;
    const TArchiveList& archives = context.RemovalArchives ? *context.RemovalArchives : none;
    const TReleaseOutcome outcome = ReleaseArchiveUses(context, ReadInstallPath(), archives, true);
    if (outcome == TReleaseOutcome::Cancelled) return false;
    Log(" OUT procedure DELCOMPFILES");
    return outcome == TReleaseOutcome::Saved;
}

void CollectNotSetSystems(TStepContext& context, std::vector<std::int32_t>& confirmed) {
    TSysTree& install = context.Choices.InstallTree;
    if (!context.NotSetTree) context.NotSetTree = std::make_unique<TSysTree>();
    TSysTree& notSet = *context.NotSetTree;
    if (!context.Progress.ReportAgain()) return;
    if (install.ChildCount() == 0) return;
    CopyUnmarked(install, notSet);
    if (notSet.ChildCount() == 0) return;
    RemoveUnmarked(install, false);

    std::string dependents;
    CollectDependents(notSet, dependents);
    if (dependents.empty()) return;
    TSysTree scratch;
    for (int k = 1;; ++k) {
        const std::int32_t number = ListItem(dependents, k);
        if (number == -1) break;
        if (!context.Progress.ReportAgain()) break;
        TSysNode* node = install.FindNode(number);
        if (!node || !node->Info.Marked) continue;
        const std::string name = AnsiToUtf8(node->Info.ShortName);
        const int answer = context.Reporter.Bilingual(
            "Подсистема " + name + "\r\n возможно не будет работать.\r\nУдалить подсистему?",
            "Subsystem " + name + "\r\n will not be possible to work.\r\nTo remove subsystem?", "", kQuestionFlags,
            question::kRemoveDependent);
        if (answer != kIdYes) continue;
        scratch.DeleteChildren();
        // Only the confirmed subtree is to be removed; the ancestors copied with it merely
        // hold its place and stay marked, so they are kept.
        UnmarkSetUp(*CopyWithAncestors(*node, scratch), install);
        MergeInto(scratch, &context.Choices.RemoveTree);
        confirmed.push_back(number);
        CollectDependents(*node, dependents);
    }
}

bool DELNOTSETSYSTEMS(TStepContext& context) {
    Log(" IN procedure DELNOTSETSYSTEMS");
    context.NotSetTree = std::make_unique<TSysTree>();
    context.NotSetMenuLinks.clear();
    context.NotSetDesktopLinks.clear();
    struct TFreeTrees {
        TStepContext& Context;
        ~TFreeTrees() {
            Context.NotSetTree.reset();
            Context.RemovalArchives.reset();
        }
    } freeTrees{context};

    Log(" got not set systems");
    std::vector<std::int32_t> confirmed;
    CollectNotSetSystems(context, confirmed);
    if (!context.Progress.ReportAgain()) return false;
    TSysTree& notSet = *context.NotSetTree;
    if (notSet.ChildCount() > 0) {
        context.Progress.SetStep(
            context.Progress.Snapshot().Position,
            LanguageText("Удаление неустановившихся систем", "Deleting of the unstready subsystems"));
        UnmarkAll(notSet);
        CollectLinks(notSet, context.NotSetMenuLinks, lkMenu);
        CollectLinks(notSet, context.NotSetDesktopLinks, lkDesktop);
        context.RemovalArchives = std::make_unique<TArchiveList>();
        CollectArchives(notSet, *context.RemovalArchives, false);
        if (DELCOMPFILES(context))
            for (const TSysNode* node : notSet.AllNodes()) context.UnrecordedUses.erase(node->Info.Number);
        context.RemovalArchives.reset();
    }
    context.NotSetTree.reset();
    if (!context.Progress.ReportAgain()) return false;

    Log(" got not set systems");
    TSysTree& remove = context.Choices.RemoveTree;
    if (remove.ChildCount() > 0) {
        const bool removed = DELCOMP(context);
        if (removed) {
            for (std::int32_t number : confirmed)
                if (TSysNode* node = context.Choices.InstallTree.FindNode(number)) UnmarkSubtree(*node);
        }
        if (!context.Progress.ReportAgain()) return false;
    }
    Log(" OUT procedure DELNOTSETSYSTEMS");
    return true;
}

}  // namespace kor
