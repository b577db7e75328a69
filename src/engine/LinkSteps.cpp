// The shortcut steps of the installation thread: which shortcuts of the subsystems are
// created, recorded and deleted, and the deletion of the whole program group at uninstallation.
#include <windows.h>

#include <algorithm>

#include "engine/Steps.h"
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
        DealProgramGroup(gtDeleteGroup, group, nullptr, true, errorText);
        DealProgramGroup(gtDeleteGroup, group, nullptr, false, errorText);
    } catch (const std::exception&) {
        context.Reporter.Bilingual("Ошибка изменения реестра!", "error of change of the registry", "", kErrorFlags);
    }
}

}  // namespace kor
