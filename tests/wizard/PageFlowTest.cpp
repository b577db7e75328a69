// Where Next and Back lead between the wizard's pages, for each kind of run.
#include <gtest/gtest.h>

#include <optional>

#include "wizard/PageFlow.h"

namespace kor::test {
namespace {

using P = TWizardPage;

// Unless given, a run is full, nothing is installed and no new copy is asked for. Only the mode
// varies.
TFlowFacts Facts(TActionMode mode, bool full = true, bool installed = false, bool newCopy = false) {
    TFlowFacts facts;
    facts.ActionMode = mode;
    facts.FullInstall = full;
    facts.Installed = installed;
    facts.NewCopyRequested = newCopy;
    return facts;
}

// nullopt means the page has no way back: Welcome, the licence, and Action. A second copy of an
// installed system follows the new-system path to the licence. Uninstallation goes from Action
// straight to Installing. Back from Group is Type after a full install and Selection after a
// custom one.
TEST(PageFlow, NextAndBackLeadByTheRunsFacts) {
    struct {
        const char* name;
        P from;
        TFlowFacts facts;
        P next;
        std::optional<P> back;
    } cases[] = {
        {"a new system", P::Welcome, Facts(amInstall), P::Licence, std::nullopt},
        {"an installed system is changed", P::Welcome, Facts(amAddRemove, true, true), P::Action, std::nullopt},
        {"an installed system is uninstalled", P::Welcome, Facts(amUninstall, true, true), P::Action, std::nullopt},
        {"a second copy of an installed system", P::Welcome, Facts(amInstall, true, true, true), P::Licence,
         std::nullopt},
        {"the licence has no way back", P::Licence, Facts(amInstall), P::Type, std::nullopt},
        {"full skips the selection", P::Type, Facts(amInstall, true), P::Group, P::Licence},
        {"custom selects", P::Type, Facts(amInstall, false), P::Selection, P::Licence},
        {"selection", P::Selection, Facts(amInstall, false), P::Group, P::Type},
        {"group after full", P::Group, Facts(amInstall, true), P::Summary, P::Type},
        {"group after custom", P::Group, Facts(amInstall, false), P::Summary, P::Selection},
        {"change", P::Action, Facts(amAddRemove), P::AddRemove, std::nullopt},
        {"uninstallation starts at once", P::Action, Facts(amUninstall), P::Installing, std::nullopt},
        {"change selection", P::AddRemove, Facts(amAddRemove), P::Summary, P::Action},
        {"summary of an installation", P::Summary, Facts(amInstall), P::Installing, P::Group},
        {"summary of a change", P::Summary, Facts(amAddRemove), P::Installing, P::AddRemove},
    };
    // The case name is streamed so a failure shows which case failed.
    for (const auto& c : cases) {
        EXPECT_EQ(NextPage(c.from, c.facts), c.next) << c.name;
        EXPECT_EQ(BackPage(c.from, c.facts), c.back) << c.name;
    }
}

// The bool picks English (true) or Russian (false). In the change mode, the summary caption and
// the Next text read as a change. The Type page keeps its installation caption, and the Installing
// page has an empty caption.
TEST(PageFlow, TheSummaryOfAChangeReadsAsAChange) {
    const std::string name = "Demo";
    EXPECT_EQ(PageCaption(PageTexts(P::Summary, amInstall), true, name), "Installation of Demo");
    EXPECT_EQ(PageCaption(PageTexts(P::Summary, amAddRemove), false, name), "Добавление / удаление подсистем Demo");
    EXPECT_STREQ(PageTexts(P::Summary, amAddRemove).Next.English, "Add/Del");
    EXPECT_EQ(PageCaption(PageTexts(P::Type, amAddRemove), true, name), "Select install type");
    EXPECT_EQ(PageCaption(PageTexts(P::Installing, amInstall), true, name), "");
}

}  // namespace
}  // namespace kor::test
