// Everything that takes installed things away: the whole system at uninstallation, chosen
// subsystems in an addition and removal run, the files of archives no subsystem uses any more,
// and the clean-up after an installation's libraries left subsystems not set up, with the
// questions about the subsystems that depend on those.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DirTools.h"
#include "engine/ModeSteps.h"
#include "engine/Steps.h"
#include "engine/UseCounts.h"
#include "model/RunValues.h"
#include "model/Selection.h"
#include "model/WorkTrees.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"

namespace kor {
namespace {

constexpr unsigned kQuestionFlags = kMbTaskModal | kMbIconQuestion | kMbYesNo;

std::string Text(const char* russian, const char* english) { return CurrentLanguage == 0 ? russian : english; }

bool Report(TStepContext& context, int position, const std::string& text) {
    return context.Progress.SetProgress(position, text, context.Progress.Snapshot().ProgressExtra);
}

bool ReportPosition(TStepContext& context) {
    return context.Progress.SetPosition(context.Progress.Snapshot().Position);
}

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

void ForEachNode(TCustomSysNode& holder, const std::function<void(TSysNode&)>& fn) {
    for (int i = 0; i < holder.ChildCount(); ++i) {
        fn(*holder.GetChild(i));
        ForEachNode(*holder.GetChild(i), fn);
    }
}

}  // namespace

bool UNINSTALL(TStepContext& context) {
    if (!InstallTypeCheck) {
        context.Success = true;
        return true;
    }
    Log(" IN procedure UNINSTALL");
    context.Success = false;
    Log(" uninstalling systems");
    if (PROCDLLS(context, 2)) {
        DeleteInstallDir(context);
        if (DELPATH(context, ReadInstallPath())) {
            DeleteProgramGroup(context);
            ClearRegistry(context);
            context.Success = true;
        }
    }
    Log(" OUT procedure UNINSTALL");
    return context.Success;
}

bool DeleteInstallDir(TStepContext& context) {
    if (!Report(context, 0, Text("Удаление каталогов", "deleting of the directories"))) return true;
    const std::string directory = ReadInstallPath();
    Log(" deleting directory " + directory);
    if (!context.Progress.SetPosition(20)) return true;
    if (!DeleteDirectory(directory, false)) {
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
    if (remove.ChildCount() > 0) {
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
        if (PROCDLLS(context, 2)) {
            const bool released = DELCOMPFILES(context);
            ADDDELREGCOMP(context, false);
            PrefixLinks(context, desktop);
            PrefixLinks(context, menu);
            DELPRGGRPHOLDER(context, desktop, menu);
            // What was removed here is done with: a later pass over the same tree must not
            // give its uses back or unregister it a second time.
            ForEachNode(remove, [&context, released](TSysNode& node) {
                if (node.Info.SavedMark) return;
                node.Info.Marked = true;
                if (released) context.UnrecordedUses.erase(node.Info.Number);
            });
            result = true;
            Log(" deleting not set components successful");
        }
    }
    Log(" OUT function DELCOMP");
    return result;
}

bool DELCOMPFILES(TStepContext& context) {
    if (!InstallTypeCheck) return false;
    Log(" IN procedure DELCOMPFILES");
    if (!Report(context, 0, Text("Изменение реестра", "Change of the registry"))) return false;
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
    if (!ReportPosition(context)) return;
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
        if (!ReportPosition(context)) break;
        TSysNode* node = install.FindNode(number);
        if (!node || !node->Info.Marked) continue;
        const std::string name = AnsiToUtf8(node->Info.ShortName);
        const int answer = ShowBilingualMessage(
            "Подсистема " + name + "\r\n возможно не будет работать.\r\nУдалить подсистему?",
            "Subsystem " + name + "\r\n will not be possible to work.\r\nTo remove subsystem?", MessageCaption,
            kQuestionFlags);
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
    if (!ReportPosition(context)) return false;
    TSysTree& notSet = *context.NotSetTree;
    if (notSet.ChildCount() > 0) {
        Report(context, context.Progress.Snapshot().Position,
               Text("Удаление неустановившихся систем", "Deleting of the unstready subsystems"));
        UnmarkAll(notSet);
        context.RemovalArchives = std::make_unique<TArchiveList>();
        CollectArchives(notSet, *context.RemovalArchives, false);
        if (DELCOMPFILES(context))
            ForEachNode(notSet, [&context](TSysNode& node) { context.UnrecordedUses.erase(node.Info.Number); });
        context.RemovalArchives.reset();
    }
    context.NotSetTree.reset();
    if (!ReportPosition(context)) return false;

    Log(" got not set systems");
    TSysTree& remove = context.Choices.RemoveTree;
    if (remove.ChildCount() > 0) {
        const bool removed = DELCOMP(context);
        if (removed) {
            for (std::int32_t number : confirmed)
                if (TSysNode* node = context.Choices.InstallTree.FindNode(number)) UnmarkSubtree(*node);
        }
        if (!ReportPosition(context)) return false;
    }
    Log(" OUT procedure DELNOTSETSYSTEMS");
    return true;
}

}  // namespace kor
