// Start-up's window stage.
#include "app/WindowStage.h"

#include <windows.h>

#include "platform/CommonControls.h"
#include "wizard/BackGrnd.h"
#include "wizard/BoxReporter.h"

namespace kor {

namespace {

// Keyboard navigation (Tab, Enter, arrows) of whichever dialog the message is for: the wizard,
// and modeless windows of later stages alike.
bool IsMessageOfDialog(MSG& msg) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (!root) return false;
    wchar_t className[16] = {};
    GetClassNameW(root, className, 16);
    return lstrcmpW(className, L"#32770") == 0 && IsDialogMessageW(root, &msg);
}

}  // namespace

void RunWindowStage(const TWizardServices& services, TThreadWatch* watch) {
    // Held for the whole stage: the windows of its classes live as long.
    TCommonControls controls;
    controls.InitClasses(ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES);
    // An error escaping a window's handler is shown from the first window on, not only once
    // the backdrop has put the same handler in place.
    TBoxReporter boxes;
    TReporter& reporter = services.Reporter ? *services.Reporter : boxes;
    const TApplicationErrorHandler previousHandler =
        SetApplicationErrorHandler([&reporter](const std::exception_ptr& error) { LogException(reporter, error); });
    TfmInstDlg wizard(services);
    TfmBackGrnd backdrop(reporter, [&wizard] { wizard.ShowWizard(); });
    backdrop.FormCreate();
    wizard.OnClosed = [&backdrop] { backdrop.Close(); };
    backdrop.OnCloseQuery = [&wizard] { return wizard.CloseQuery(); };
    backdrop.IsBusy = [&wizard] { return wizard.Installing(); };
    wizard.FormCreate();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsMessageOfDialog(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A loop ended from outside (a quit request) must not free the wizard, whose choices the
    // thread reads, under the running thread: its end is awaited and handled first.
    if (watch) watch->WaitForEnd();
    SetApplicationErrorHandler(previousHandler);
    // The wizard goes first (it holds the choices the thread read); the backdrop is gone.
}

}  // namespace kor
