// The progress window: captions, the refresh and the three cases of Cancel.
#include "wizard/InstProc.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <mutex>

#include "engine/Progress.h"
#include "engine/InstallChoices.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "wizard/InstProcIds.h"

namespace kor {
namespace {

constexpr UINT_PTR kTimer1 = 1;
constexpr UINT kRefreshMs = 200;

std::string Caption(int actionMode, const std::string& systemName) {
    std::string name = AnsiToUtf8(systemName);
    bool russian = CurrentLanguage == 0;
    switch (actionMode) {
    case 1: return (russian ? "Добавление/Удаление подсистем " : "Add/Delete subsystems ") + name;
    case 2: return (russian ? "Деинсталляция системы " : "Uninstallation of system ") + name;
    default: return (russian ? "Установка системы " : "Installation of system ") + name;
    }
}

}  // namespace

TfmInstProc::TfmInstProc(TStepContext& context)
    : context_(context), closable_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
    if (!closable_) throw EOSError("Cannot create an event: " + LastSystemErrorText());
    controls_.InitClasses(ICC_PROGRESS_CLASS);
    OnTimer(kTimer1, [this] { Timer1Timer(); });
    OnClick(IDC_BTNCANCEL, [this] { BtnCancelClick(); });
    // The title-bar button only hides the window; the work goes on.
    OnMessage(WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
        ShowWindow(Handle(), SW_HIDE);
        return 0;
    });
    CreateAsDialog(IDD_INSTPROC, nullptr);
}

TfmInstProc::~TfmInstProc() {
    if (Handle()) KillTimer(Handle(), kTimer1);
}

void TfmInstProc::Created() {
    SetText(Caption(context_.Choices.ActionMode, context_.Settings.SystemName));
    SetItemText(IDC_BTNCANCEL, CurrentLanguage == 0 ? "Отмена" : "Cancel");
    SendMessageW(Item(IDC_PROGRESSBAR), PBM_SETRANGE32, 0, 100);
    SendMessageW(Item(IDC_PROGRESSBAR), PBM_SETSTEP, 1, 0);
    SetTimer(Handle(), kTimer1, kRefreshMs, nullptr);
}

void TfmInstProc::Show() {
    ShowWindow(Handle(), SW_SHOWNORMAL);
    Timer1Timer();
}

void TfmInstProc::Hide() { ShowWindow(Handle(), SW_HIDE); }

bool TfmInstProc::WaitUntilClosable(std::chrono::milliseconds timeout) {
    return WaitForSingleObject(closable_.Get(), static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

void TfmInstProc::Timer1Timer() {
    if (!IsWindowVisible(Handle())) return;
    // Copied under the lock, shown after it: no window call is made while the lock is held.
    TProgressSnapshot now = context_.Progress.Snapshot();
    if (now.ProgressText != shownText_) {
        shownText_ = now.ProgressText;
        SetItemText(IDC_PROCESSMESLABEL, shownText_);
    }
    int position = std::clamp(now.Position, 0, 100);
    if (position != shownPosition_) {
        shownPosition_ = position;
        SendMessageW(Item(IDC_PROGRESSBAR), PBM_SETPOS, static_cast<WPARAM>(position), 0);
    }
}

void TfmInstProc::BtnCancelClick() {
    if (questionOpen_) return;
    questionOpen_ = true;
    ResetEvent(closable_.Get());
    try {
        // Held until the libraries are resumed, so the loader cannot be freed under the question.
        std::lock_guard<std::mutex> loaderLock(context_.LoaderLock);
        TLibraryRunControl* loader = context_.Loader;
        // While the libraries ask their own questions the thread waits for them on this (UI)
        // thread already; pausing it would change nothing.
        const bool pauseThread = !(loader && loader->AskingQuestions());
        struct TResume {
            TStepContext& Context;
            TLibraryRunControl* Loader;
            bool Paused = false;
            bool Suspended = false;
            ~TResume() {
                if (Paused) Context.Progress.Resume();
                try {
                    if (Suspended) Loader->ResumeAll();
                } catch (...) {
                }
            }
        } resume{context_, loader};
        if (loader) {
            loader->SuspendAll();
            resume.Suspended = true;
        }
        if (pauseThread) {
            context_.Progress.Pause();
            resume.Paused = true;
        }
        int answer = context_.Reporter.Bilingual(
            "Установка не закончена.\r\nСистема будет установлена некорректно.\r\n\r\nПрервать установку?",
            "Installation is not complete.\r\nThe system will be installed uncorrectly.\r\n\r\nAbort installation?", "",
            kMbTaskModal | kMbYesNo, question::kCancelInstallation);
        if (answer == kIdYes) context_.Progress.Terminate();
    } catch (...) {
        // Whatever goes wrong while cancelling, the window stays and the work goes on.
    }
    questionOpen_ = false;
    SetEvent(closable_.Get());
}

}  // namespace kor
