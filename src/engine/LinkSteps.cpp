// The shortcut steps of the installation thread: which shortcuts of the subsystems are
// created and deleted, and the deletion of the whole program group at uninstallation.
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

// The common course of creating and deleting: the desktop list, then the menu list, each
// reported once on failure with the task's error text as the title.
void DealBothLists(TStepContext& context, std::uint8_t task, const TLinkList& desktop, const TLinkList& menu,
                   const TGroupMessage& failure) {
    TProgress& progress = context.Progress;
    auto deal = [&](const TLinkList& links, bool onDesktop) {
        if (links.empty()) return;
        std::string errorText;
        if (!DealProgramGroup(task, context.Choices.ProgramGroup, &links, onDesktop, errorText))
            context.Reporter.Bilingual(failure.Russian, failure.English, errorText, kErrorFlags);
    };
    progress.AddPosition(10);
    if (!progress.SetPosition(20)) return;
    progress.AddPosition(10);
    deal(desktop, true);
    progress.AddPosition(10);
    if (!progress.SetPosition(20)) return;
    progress.AddPosition(10);
    deal(menu, false);
    progress.SetPosition(100);  // the callers see a cancelled run through Terminated()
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
    DealBothLists(context, gtCreate, desktop, menu,
                  {"Ошибка при создании программной группы", "error at creation of program group"});
    if (context.Progress.Terminated()) return;
    Log(" OUT finction MAKEPRGGRPHOLDER");
}

void DELPRGGRPHOLDER(TStepContext& context, const TLinkList& desktop, const TLinkList& menu) {
    Log(" IN procedure DELPRGGRPHOLDER");
    DealBothLists(context, gtDeleteShortcuts, desktop, menu,
                  {"Ошибка при удалении программной группы", "error at deleting of program group"});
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
