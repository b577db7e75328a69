// The prompt dialogs, the backdrop's error handler and the web address, driven as a user
// drives them: a timer inside the test answers the modal dialog the way a click does.
#include "WizardFixture.h"

#include <functional>

#include "model/RunValues.h"
#include "platform/Errors.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "wizard/BackGrnd.h"
#include "wizard/SelDir.h"
#include "wizard/WizardIds.h"
#include "wizard/search.h"

namespace kor::test {
namespace {

// Acts on the first modal dialog of this thread that appears, from inside its modal loop.
class TModalDriver {
public:
    // Only one driver can be live at a time, because the timer callback finds it through the
    // static current_. The timer has no window, so its WM_TIMER is dispatched by whatever loop
    // runs on this thread, including a modal dialog's own loop. Every 50 ms the driver looks for a
    // dialog. except names a window to skip, such as the wizard, which also shows as a visible
    // "#32770" window.
    explicit TModalDriver(std::function<void(HWND)> act, HWND except = nullptr)
        : act_(std::move(act)), except_(except) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 50, Tick);
    }
    // The timer is only still set if Tick never acted. Clearing current_ stops a tick that is
    // already queued from reaching a destroyed driver.
    ~TModalDriver() {
        if (timer_) KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    bool Acted() const { return acted_; }

private:
    // EnumThreadWindows callback. Returning FALSE stops the walk at the first visible "#32770"
    // (the standard dialog class) that is not except_. The 16-character buffer is enough for that
    // name.
    static BOOL CALLBACK Find(HWND window, LPARAM param) {
        auto* self = reinterpret_cast<TModalDriver*>(param);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        if (window != self->except_ && IsWindowVisible(window) && lstrcmpW(name, L"#32770") == 0) {
            self->found_ = window;
            return FALSE;
        }
        return TRUE;
    }
    // The callback ignores its arguments and uses current_. acted_ is set and the timer killed
    // before act_ runs, because act_'s clicks can pump messages and re-enter Tick. Without that,
    // the dialog could be answered twice.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TModalDriver* self = current_;
        if (!self || self->acted_) return;
        self->found_ = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(self));
        if (!self->found_) return;
        self->acted_ = true;
        KillTimer(nullptr, self->timer_);
        self->timer_ = 0;
        self->act_(self->found_);
    }

    static inline TModalDriver* current_ = nullptr;
    std::function<void(HWND)> act_;
    HWND except_;
    HWND found_ = nullptr;
    UINT_PTR timer_ = 0;
    bool acted_ = false;
};

// Reads at most 511 characters, converted to UTF-8 so they compare with the test's literals.
std::string ItemTextOf(HWND dialog, int id) {
    wchar_t buffer[512] = {};
    GetDlgItemTextW(dialog, id, buffer, 512);
    return WideToUtf8(buffer);
}

using TDialogs = TWizardTest;

// Thread procedure for the cross-thread test: stores ShowSearchForm's answer in the int passed in.
DWORD WINAPI AskFromThread(void* result) {
    *static_cast<int*>(result) = ShowSearchForm("x");
    return 0;
}

// Button 1 answers kIdYes, or kIdOk when the checkbox was ticked first. Button 2 answers kIdCancel
// whether ticked or not. Each case is also checked in both languages.
TEST_F(TDialogs, SameNamedFilesWarningResults) {
    struct {
        bool english;
        bool tick;
        int button;
        int result;
    } cases[] = {
        {false, false, IDC_SF_BUTTON1, kIdYes},
        {false, true, IDC_SF_BUTTON1, kIdOk},
        {true, false, IDC_SF_BUTTON2, kIdCancel},
        {true, true, IDC_SF_BUTTON2, kIdCancel},
    };
    for (const auto& c : cases) {
        // 1 selects the English texts, 0 the Russian ones, as the expected strings show.
        CurrentLanguage = c.english ? 1 : 0;
        std::string button1, checkBox, memo;
        // The texts are read before the click, since the click closes the dialog. A new driver is
        // built for each case, and the old one is destroyed at the end of its iteration.
        TModalDriver driver([&](HWND dialog) {
            button1 = ItemTextOf(dialog, IDC_SF_BUTTON1);
            checkBox = ItemTextOf(dialog, IDC_SF_CHECKBOX1);
            memo = ItemTextOf(dialog, IDC_SF_MEMO1);
            if (c.tick) SendDlgItemMessageW(dialog, IDC_SF_CHECKBOX1, BM_CLICK, 0, 0);
            SendDlgItemMessageW(dialog, c.button, BM_CLICK, 0, 0);
        });
        EXPECT_EQ(ShowSearchForm("Файлы с тем же именем"), c.result);
        EXPECT_TRUE(driver.Acted());
        EXPECT_EQ(memo, "Файлы с тем же именем");
        EXPECT_EQ(button1, c.english ? "Continue installation" : "Продолжить инсталляцию");
        EXPECT_EQ(checkBox,
                  c.english ? "To not output are more this warning" : "Больше не выводить это предупреждение");
    }
}

// ShowSearchForm is called on a worker thread, but the dialog must appear on the test's thread,
// which is the UI thread.
TEST_F(TDialogs, SameNamedFilesWarningFromAnotherThreadRunsOnTheUiThread) {
    DWORD dialogThread = 0;
    TModalDriver driver([&](HWND dialog) {
        dialogThread = GetWindowThreadProcessId(dialog, nullptr);
        SendDlgItemMessageW(dialog, IDC_SF_BUTTON2, BM_CLICK, 0, 0);
    });
    int result = 0;
    TKernelHandle thread(CreateThread(nullptr, 0, AskFromThread, &result, 0, nullptr));
    // This thread has to keep dispatching while it waits: the dialog and the driver's timer both
    // live on it. 20000 ms is the upper bound.
    ASSERT_TRUE(WaitServingMessages(thread.Get(), 20000));
    EXPECT_EQ(result, kIdCancel);
    EXPECT_EQ(dialogThread, GetCurrentThreadId());
}

// The first pass presses button 2 and expects the edit and InstallDir to keep "new". The second
// pass presses button 1 and expects both to take the dialog's directory. That directory is the
// current directory, set before each opening.
TEST_F(TDialogs, DirectoryDialogOkWritesTheEditAndCancelKeepsIt) {
    const std::string chosen = dir_ / "chosen";
    CreateDirectoryA(chosen.c_str(), nullptr);
    services_.SelectDirectory = {};  // the real dialog
    CreateWizard(WizardDescription(false, {"System path=" + (dir_ / "new")}));
    Next();
    // Two presses of Next reach page 3, where the directory button is.
    ASSERT_EQ(Next(), 3);
    SetCurrentDirectoryA(chosen.c_str());  // the dialog opens at the current directory
    {
        // The wizard's handle is excluded so the driver acts on the directory dialog, not on the
        // wizard.
        TModalDriver driver([](HWND dialog) { SendDlgItemMessageW(dialog, IDC_DS_BUTTON2, BM_CLICK, 0, 0); },
                            Wizard().Handle());
        Click(IDC_BTNSELDIR);
        EXPECT_TRUE(driver.Acted());
    }
    EXPECT_EQ(Text(IDC_EDITSELDIR), dir_ / "new");
    EXPECT_EQ(Wizard().Choices().InstallDir, dir_ / "new");
    std::string caption;
    {
        TModalDriver driver(
            [&](HWND dialog) {
                wchar_t text[64] = {};
                GetWindowTextW(dialog, text, 64);
                caption = WideToUtf8(text);
                SendDlgItemMessageW(dialog, IDC_DS_BUTTON1, BM_CLICK, 0, 0);
            },
            Wizard().Handle());
        SetCurrentDirectoryA(chosen.c_str());
        Click(IDC_BTNSELDIR);
    }
    EXPECT_EQ(caption, "Выбор каталога");
    EXPECT_EQ(Text(IDC_EDITSELDIR), chosen);
    EXPECT_EQ(Wizard().Choices().InstallDir, chosen);
    EXPECT_TRUE(Logged(" install path is " + chosen));
    EXPECT_TRUE(Logged(" OUT procedure BTNSELDIRCLICK"));
}

TEST_F(TDialogs, WebAddressOpensWithTheSchemeAndAnErrorLeavesTheWizardUsable) {
    // Only browser and mail addresses reach the shell: the wizard runs with administrator rights.
    struct {
        const char* param;
        const char* url;  // null: not opened, logged
    } cases[] = {
        {"Company URL=www.example.org\\", "http://www.example.org"},
        {"Company URL=ftp://example.org/", nullptr},
        {"Company URL=https://example.org", "https://example.org"},
        {"Company URL=HTTP://EXAMPLE.ORG", "HTTP://EXAMPLE.ORG"},
        {"Company URL=mailto:sales@example.org", "mailto:sales@example.org"},
        {"Company URL=file://C:/Windows/System32/cmd.exe", nullptr},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh wizard built from its own parameter and an empty record of
        // opened addresses.
        wizard_.reset();
        urlsOpened_.clear();
        CreateWizard(WizardDescription(false, {c.param}));
        // Sent as the static control itself would report a click on the label.
        SendMessageW(Wizard().Handle(), WM_COMMAND, MAKEWPARAM(IDC_LABEL12, STN_CLICKED),
                     reinterpret_cast<LPARAM>(Item(IDC_LABEL12)));
        EXPECT_EQ(urlsOpened_, c.url ? std::vector<std::string>{c.url} : std::vector<std::string>{}) << c.param;
        if (!c.url)
            EXPECT_TRUE(Logged(" web address not opened (only http, https and mailto are): " +
                               std::string(c.param).substr(std::string("Company URL=").size())))
                << c.param;
    }
    // The backdrop's handler: one log line and one box, and the wizard goes on.
    wizard_.reset();
    // Every open now throws, so the click's exception has to reach the backdrop's handler
    // installed by FormCreate.
    services_.OpenUrl = [](const std::string&) { throw EOSError("no browser"); };
    TfmBackGrnd backdrop(*messages_, [] {});
    backdrop.FormCreate();
    CreateWizard(WizardDescription(false));
    SendMessageW(Wizard().Handle(), WM_COMMAND, MAKEWPARAM(IDC_LABEL12, STN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(IDC_LABEL12)));
    // The box text is the exception's class name, " : ", then its message.
    EXPECT_EQ(Shown(), std::vector<std::string>{"EOSError : no browser"});
    EXPECT_EQ(messages_->Shown[0].Flags, unsigned(kMbTaskModal | kMbIconError));
    EXPECT_TRUE(Logged(" AppExcept    EOSError : no browser"));
    // Page 2 being reached shows the wizard still takes input after the error.
    EXPECT_EQ(Next(), 2);
    EXPECT_FALSE(Wizard().Closed());
}

// The wizard is hidden first so that only the backdrop's start callback shows it. starts must end
// at 1 even though the loop dispatches many messages.
TEST_F(TDialogs, BackdropShowsTheWizardOnceAndClosingItEndsTheLoop) {
    CreateWizard(WizardDescription(true));
    ShowWindow(Wizard().Handle(), SW_HIDE);
    int starts = 0;
    TfmBackGrnd backdrop(*messages_, [&] {
        ++starts;
        Wizard().ShowWizard();
    });
    backdrop.FormCreate();
    EXPECT_TRUE(backdrop.HasPicture());
    EXPECT_FALSE(IsWindowEnabled(backdrop.Handle()));
    wchar_t caption[128] = {};
    GetWindowTextW(backdrop.Handle(), caption, 128);
    EXPECT_EQ(WideToUtf8(caption), "Installation of system Demo");
    // Closing the wizard closes the backdrop. The loop below expects that close to lead to
    // WM_QUIT.
    Wizard().OnClosed = [&] { backdrop.Close(); };
    // The loop as start-up runs it: the wizard appears, Exit closes both, the loop ends.
    MSG msg;
    bool quit = false;
    const DWORD start = GetTickCount();
    // Capped at 10 seconds so a missing WM_QUIT fails the test instead of hanging it.
    while (!quit && GetTickCount() - start < 10000) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // When idle, waits up to 50 ms for input. Once the wizard is visible and still open,
            // it presses Exit, as a user would.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            if (IsWindowVisible(Wizard().Handle()) && !Wizard().Closed()) Click(IDC_BTNEXIT);
            continue;
        }
        if (msg.message == WM_QUIT) quit = true;
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(Logged(" the process is aborted by user"));
    EXPECT_TRUE(Logged(" closing if dialog window of installation"));
    EXPECT_FALSE(backdrop.Exists());
}

// A drive that cannot be read is reported once; choosing it again right away says nothing.
TEST_F(TDialogs, DirectoryDialogReportsAnUnreadableDriveOnce) {
    int result = 0;
    TModalDriver driver([&](HWND dialog) {
        HWND drives = GetDlgItem(dialog, IDC_DS_DRIVES);
        auto choose = [&](const wchar_t* drive) {
            // -1 searches the whole list. Selecting by message sends no CBN_SELCHANGE, so the test
            // sends one itself.
            SendMessageW(drives, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(drive));
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_DS_DRIVES, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(drives));
        };
        SendMessageW(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Q:"));  // no such drive here
        // Q: twice in a row gives one error. Choosing C: and then Q: again gives a second one: two
        // in all.
        choose(L"Q:");
        choose(L"Q:");
        choose(L"C:");
        choose(L"Q:");
        SendDlgItemMessageW(dialog, IDC_DS_BUTTON2, BM_CLICK, 0, 0);
    });
    TDirSelectDlg dialog(*messages_);
    // Button 2 closes the dialog with kIdCancel.
    result = dialog.ShowModal(ApplicationWindow());
    EXPECT_TRUE(driver.Acted());
    EXPECT_EQ(result, kIdCancel);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Ошибка чтения диска Q:", "Ошибка чтения диска Q:"}));
}

// A "logo.bmp" beside the executable replaces the built-in backdrop; a corrupt one is ignored.
TEST_F(TDialogs, BackdropPictureFromBesideTheExecutable) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring logo = path;
    logo = logo.substr(0, logo.rfind(L'\\') + 1) + L"logo.bmp";
    // The file beside the executable is removed when the test ends, even after a failed assertion.
    struct TRemoveLogo {
        std::wstring Path;
        ~TRemoveLogo() { DeleteFileW(Path.c_str()); }
    } removeLogo{logo};
    // A 2 x 3 picture of 24-bit pixels, rows padded to 8 bytes.
    std::string bmp = std::string("BM") + std::string("\x4e\0\0\0\0\0\0\0\x36\0\0\0", 12) +
                      std::string("\x28\0\0\0\x02\0\0\0\x03\0\0\0\x01\0\x18\0\0\0\0\0\x18\0\0\0", 24) +
                      std::string(16, '\0') + std::string(24, '\x7f');
    struct {
        std::string bytes;
        LONG width, height;
    } cases[] = {{bmp, 2, 3}, {"BM not a picture", 320, 240}};
    for (const auto& c : cases) {
        // WriteFile takes an ANSI path, so the wide path goes through UTF-8 to ANSI.
        WriteFile(Utf8ToAnsi(WideToUtf8(logo)), c.bytes);
        // A new backdrop per case, so each reads the file just written.
        TfmBackGrnd backdrop(*messages_, [] {});
        backdrop.FormCreate();
        EXPECT_EQ(backdrop.PictureSize().cx, c.width);
        EXPECT_EQ(backdrop.PictureSize().cy, c.height);
    }
}

}  // namespace
}  // namespace kor::test
