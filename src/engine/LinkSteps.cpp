// The shortcut steps of the installation thread: which shortcuts of the subsystems are
// created, recorded and deleted, and at uninstallation the deletion of the shortcuts made and
// of the program group's folders they leave empty.
#include <windows.h>

#include <algorithm>
#include <optional>

#include "engine/Steps.h"
#include "model/WorkTrees.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "shell/InstRecords.h"
#include "shell/LinkItem.h"
#include "shell/PgrTools.h"

namespace kor {

namespace {

constexpr unsigned kErrorFlags = kMbTaskModal | kMbIconError;

struct TGroupMessage {
    const char* Russian;
    const char* English;
};

// How the task went with each of the two lists: without an error, and the shortcuts it made.
struct TListDealt {
    bool Ok = false;
    TLinkList Made;
};
struct TListsDealt {
    TListDealt Desktop, Menu;
};

// The common course of creating and deleting: the desktop list, then the menu list, each
// reported once on failure with the task's error text as the title.
TListsDealt DealBothLists(TStepContext& context, std::uint8_t task, const TLinkList& desktop, const TLinkList& menu,
                          const TGroupMessage& failure) {
    TProgress& progress = context.Progress;
    TListsDealt dealt;
    auto deal = [&](const TLinkList& links, bool onDesktop, TListDealt& outcome) {
        outcome.Ok = true;
        if (links.empty()) return;
        std::string errorText;
        outcome.Ok = DealProgramGroup(task, context.Choices.ProgramGroup, &links, onDesktop, errorText, &outcome.Made);
        if (!outcome.Ok) context.Reporter.Bilingual(failure.Russian, failure.English, errorText, kErrorFlags);
    };
    progress.AddPosition(10);
    if (!progress.SetPosition(20)) return dealt;
    progress.AddPosition(10);
    deal(desktop, true, dealt.Desktop);
    progress.AddPosition(10);
    if (!progress.SetPosition(20)) return dealt;
    progress.AddPosition(10);
    deal(menu, false, dealt.Menu);
    progress.SetPosition(100);  // the callers see a cancelled run through Terminated()
    return dealt;
}

// Notes the shortcuts made in the system's key: the removal deletes those and no other shortcut
// of the group's folders. A first installation records even none, so that later changes record
// theirs. A system the registry does not record gets no record, nor does one installed before
// the shortcuts were recorded: its removal works them out from its subsystems, which a record of
// the added ones alone would hide.
void RecordShortcutsMade(const TStepContext& context, const TListsDealt& made) {
    if (!context.Settings.InstallTypeCheck) return;
    if (context.Choices.ActionMode != amInstall && !ShortcutsRecorded()) return;
    if (!RecordShortcuts(true, made.Desktop.Made) || !RecordShortcuts(false, made.Menu.Made))
        Log(" the shortcuts made cannot be recorded in " + std::string(kShortcutsKey));
}

// The shortcuts a system installed before they were recorded made in one place: those its
// description gives the subsystems the registry records as installed.
TLinkList ShortcutsOfInstalledSubsystems(const TStepContext& context, bool desktop) {
    TLinkList links;
    TSysTree tree;
    TTreeLoadNotes notes;
    TRegKey installed;
    if (!context.Settings.SetupDescription || !tree.LoadFromIDF(context.Settings.SetupDescription.get(), notes) ||
        !installed.Open(HKEY_LOCAL_MACHINE, kSubSystemsKey))
        return links;
    // The links are collected from the unmarked subsystems.
    for (TSysNode* node : tree.AllNodes()) node->Info.Marked = !installed.ValueExists(node->Info.ShortName);
    CollectLinks(tree, links, desktop ? lkDesktop : lkMenu);
    return links;
}

// The shortcuts the installation made in one place, as recorded or else worked out.
TLinkList ShortcutsMade(const TStepContext& context, bool desktop) {
    if (std::optional<TLinkList> recorded = RecordedShortcuts(desktop)) return *recorded;
    Log(std::string(" no record of the shortcuts made on the ") + (desktop ? "desktop" : "menu") +
        ": those of the installed subsystems are deleted");
    return ShortcutsOfInstalledSubsystems(context, desktop);
}

}  // namespace

void RemoveCommonLinks(TLinkList& a, const TLinkList& b) {
    for (std::size_t i = a.size(); i-- > 0;)
        if (std::find(b.begin(), b.end(), a[i]) != b.end()) a.erase(a.begin() + static_cast<std::ptrdiff_t>(i));
}

void PrefixLinks(const TStepContext& context, TLinkList& links) {
    PrefixLinkTargets(context.Choices.InstallDir, links);
}

void MAKEPRGGRPHOLDER(TStepContext& context, const TLinkList& desktop, const TLinkList& menu) {
    Log(" IN finction MAKEPRGGRPHOLDER");
    const TListsDealt made =
        DealBothLists(context, gtCreate, desktop, menu,
                      {"Ошибка при создании программной группы", "error at creation of program group"});
    RecordShortcutsMade(context, made);
    if (context.Progress.Terminated()) return;
    Log(" OUT finction MAKEPRGGRPHOLDER");
}

void DELPRGGRPHOLDER(TStepContext& context, const TLinkList& desktop, const TLinkList& menu) {
    Log(" IN procedure DELPRGGRPHOLDER");
    const TListsDealt deleted =
        DealBothLists(context, gtDeleteShortcuts, desktop, menu,
                      {"Ошибка при удалении программной группы", "error at deleting of program group"});
    // A list that could not be deleted stays recorded, for the removal to try again.
    if ((deleted.Desktop.Ok && !ForgetShortcuts(true, desktop)) || (deleted.Menu.Ok && !ForgetShortcuts(false, menu)))
        Log(" the deleted shortcuts cannot be struck out of " + std::string(kShortcutsKey));
    if (context.Progress.Terminated()) return;
    Log(" OUT procedure DELPRGGRPHOLDER");
}

void DeleteProgramGroup(TStepContext& context) {
    Log(" deleting program group");
    std::string group;
    {
        TRegKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, kSystemKey, KEY_READ)) group = key.ReadString("Program Group").value_or("");
    }
    Log(" program group is " + group);
    if (group.empty()) return;
    try {
        std::string errorText;
        const TLinkList desktop = ShortcutsMade(context, true);
        const TLinkList menu = ShortcutsMade(context, false);
        DealProgramGroup(gtDeleteGroup, group, &desktop, true, errorText);
        DealProgramGroup(gtDeleteGroup, group, &menu, false, errorText);
    } catch (const std::exception&) {
        context.Reporter.Bilingual("Ошибка изменения реестра!", "error of change of the registry", "", kErrorFlags);
    }
}

}  // namespace kor
