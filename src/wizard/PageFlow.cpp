// The wizard's page table and the way between its pages.
#include "wizard/PageFlow.h"

#include <array>

namespace kor {
namespace {

// The Next text shared by the Type, Selection, Group and AddRemove pages. Other rows leave Next as
// an empty TBilingual, whose null Russian text makes it false, so the button keeps whatever it
// already reads.
constexpr TBilingual kOnward{"Далее >", "Next >"};

// The rows follow the enum's order, so row i holds page i + 1, and PageRow depends on that.
// Installing has no caption and no Next text, and it keeps Back as it was.
const std::array<TPageRow, 9> kPages = {{
    {TWizardPage::Welcome,
     TNotebookPage::First,
     {{"Установка системы ", "Installation of system "}, true, {}},
     {},
     TBackButton::Keep},
    // The licence page's Next reads "I Agree" only when there is a licence to agree to.
    {TWizardPage::Licence,
     TNotebookPage::Licence,
     {{"Лицензионное соглашение", "The license agreement"}, false, {}},
     {},
     TBackButton::Hide},
    {TWizardPage::Type,
     TNotebookPage::TypeInst,
     {{"Выбор типа установки", "Select install type"}, false, kOnward},
     {},
     TBackButton::Show},
    {TWizardPage::Selection,
     TNotebookPage::SelComp,
     {{"Выбор устанавливаемых подсистем", "Select of installed subsystems"}, false, kOnward},
     {},
     TBackButton::Keep},
    {TWizardPage::Group,
     TNotebookPage::ProgGrp,
     {{"Выбор программной группы", "Select program group"}, false, kOnward},
     {},
     TBackButton::Keep},
    {TWizardPage::Action,
     TNotebookPage::Action,
     {{"Выбор действия", "Select process"}, false, {}},
     {},
     TBackButton::Hide},
    {TWizardPage::AddRemove,
     TNotebookPage::SelComp,
     {{"Выбор добавляемых/удаляемых подсистем", "Select of add/delete subsystems"}, false, kOnward},
     {},
     TBackButton::Show},
    // A blank between the words and the name: run together they read as one garbled word.
    {TWizardPage::Summary,
     TNotebookPage::Last,
     {{"Установка системы ", "Installation of "}, true, {"Установить", "Install"}},
     {{"Добавление / удаление подсистем ", "Add/Delete of "}, true, {"Выполнить", "Add/Del"}},
     TBackButton::Keep},
    {TWizardPage::Installing, TNotebookPage::Last, {}, {}, TBackButton::Keep},
}};

}  // namespace

// Pages start at 1 (Welcome = 1), so Welcome maps to kPages[0] and Installing (9) to kPages[8].
// Only the nine named enum values are valid here.
const TPageRow& PageRow(TWizardPage page) { return kPages[static_cast<std::size_t>(page) - 1]; }

const TPageTexts& PageTexts(TWizardPage page, TActionMode actionMode) {
    const TPageRow& row = PageRow(page);
    // The change texts apply only in a mode other than amInstall and only where the row has a
    // change caption. For example, Summary in amAddRemove reads "Add/Delete of " with Next
    // "Add/Del", while Type keeps its install texts in every mode because its ChangeTexts caption
    // is null.
    return actionMode != amInstall && row.ChangeTexts.Caption ? row.ChangeTexts : row.Texts;
}

std::string PageCaption(const TPageTexts& texts, bool english, const std::string& systemName) {
    // A null caption (Installing, or any ChangeTexts left empty) gives an empty string, not a null
    // pointer.
    if (!texts.Caption) return {};
    std::string caption = texts.Caption.Pick(english);
    // For example, Welcome in English with the name "X" gives "Installation of system X".
    if (texts.CaptionEndsWithName) caption += systemName;
    return caption;
}

TWizardPage NextPage(TWizardPage from, const TFlowFacts& facts) {
    switch (from) {
    case TWizardPage::Welcome:
        // An installed system goes to the Action page unless a new copy was asked for; a first
        // installation or a second copy goes through the licence.
        return facts.Installed && !facts.NewCopyRequested ? TWizardPage::Action : TWizardPage::Licence;
    case TWizardPage::Licence: return TWizardPage::Type;
    case TWizardPage::Type: return facts.FullInstall ? TWizardPage::Group : TWizardPage::Selection;
    case TWizardPage::Selection: return TWizardPage::Group;
    case TWizardPage::Group: return TWizardPage::Summary;
    // Only amAddRemove asks for a selection; any other mode goes straight to the installation.
    case TWizardPage::Action: return facts.ActionMode == amAddRemove ? TWizardPage::AddRemove : TWizardPage::Installing;
    case TWizardPage::AddRemove: return TWizardPage::Summary;
    case TWizardPage::Summary:
    case TWizardPage::Installing: return TWizardPage::Installing;
    }
    // Reached only for a value outside the named pages.
    return TWizardPage::Installing;
}

std::optional<TWizardPage> BackPage(TWizardPage from, const TFlowFacts& facts) {
    switch (from) {
    case TWizardPage::Type: return TWizardPage::Licence;
    case TWizardPage::Selection: return TWizardPage::Type;
    case TWizardPage::Group:
        // In a change run, Group has no way back, so Back stays unusable there.
        if (facts.ActionMode != amInstall) return std::nullopt;
        return facts.FullInstall ? TWizardPage::Type : TWizardPage::Selection;
    case TWizardPage::AddRemove: return TWizardPage::Action;
    // Back from Summary retraces the mode's own path. In any mode other than install or
    // add/remove, Summary has no way back.
    case TWizardPage::Summary:
        if (facts.ActionMode == amAddRemove) return TWizardPage::AddRemove;
        if (facts.ActionMode == amInstall) return TWizardPage::Group;
        return std::nullopt;
    // Welcome, Licence, Action and Installing have no page behind them.
    default: return std::nullopt;
    }
}

}  // namespace kor
