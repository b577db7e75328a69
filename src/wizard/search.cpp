// The same-named-files warning.
#include "wizard/search.h"

#include "platform/AppWindow.h"
#include "platform/Messages.h"
#include "wizard/WizardIds.h"

namespace kor {

int TSearchForm::ShowModal(HWND owner) { return static_cast<int>(RunModal(IDD_SEARCHFORM, owner)); }

void TSearchForm::Created() {
    // Language 1 is the English run. The template's Russian button and checkbox texts are
    // replaced, while the memo text below is set in every language.
    if (CurrentLanguage == 1) {
        SetItemText(IDC_SF_BUTTON1, "Continue installation");
        SetItemText(IDC_SF_BUTTON2, "Abort installation");
        SetItemText(IDC_SF_CHECKBOX1, "To not output are more this warning");
    }
    SetItemText(IDC_SF_MEMO1, text_);
    // A ticked checkbox ends the dialog with kIdOk, meaning continue and do not warn again. An
    // unticked one ends it with kIdYes, meaning plain continue.
    auto continueClick = [this] {
        EndModal(IsDlgButtonChecked(Handle(), IDC_SF_CHECKBOX1) == BST_CHECKED ? kIdOk : kIdYes);
    };
    OnClick(IDC_SF_BUTTON1, continueClick);
    OnClick(IDC_SF_BUTTON2, [this] { EndModal(kIdCancel); });
    // Escape means neither answer: the dialog stays until a button is pressed.
    OnClick(IDCANCEL, [] {});
}

int ShowSearchForm(const std::string& text) {
    // The result stays kIdCancel, the abort answer, unless the callback stores the form's answer.
    int result = kIdCancel;
    Synchronize([&] {
        // The form is built inside the callback, so the dialog is created on the thread where
        // Synchronize runs the callback.
        TSearchForm form(text);
        result = form.ShowModal(ApplicationWindow());
    });
    return result;
}

}  // namespace kor
