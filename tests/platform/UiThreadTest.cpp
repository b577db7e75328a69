// Tests of the synchronised call to the UI thread and of the window base: the call from the UI
// thread and from a worker, served inside a message box's modal loop and after a close request
// to the application window; errors passed back to the caller; a window destroyed by a call
// while its own handler waits; errors of handlers reaching the application-wide handler.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "TestSupport.h"
#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/Handles.h"
#include "platform/LogFiles.h"
#include "platform/Window.h"

namespace kor {
namespace {

constexpr DWORD kTimeoutMs = 20000;

// A worker thread for one piece of work; joined (with messages served) by Wait.
class TWorker {
public:
    explicit TWorker(std::function<void()> work) : work_(std::move(work)) {
        thread_.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
    }
    ~TWorker() {
        if (thread_) WaitForSingleObject(thread_.Get(), kTimeoutMs);
    }
    // Waits for the worker while the calling (UI) thread serves its messages.
    bool Wait() { return WaitServingMessages(thread_.Get(), kTimeoutMs); }
    std::exception_ptr Error;

private:
    static DWORD WINAPI Run(void* self) {
        auto* worker = static_cast<TWorker*>(self);
        try {
            worker->work_();
        } catch (...) {
            worker->Error = std::current_exception();
        }
        return 0;
    }
    std::function<void()> work_;
    TKernelHandle thread_;
};

TEST(Synchronize, RunsOnTheUiThreadFromTheUiThreadAndFromAWorker) {
    TApplicationWindow application;
    const DWORD ui = GetCurrentThreadId();
    DWORD ranOn = 0;
    Synchronize([&] { ranOn = GetCurrentThreadId(); });
    EXPECT_EQ(ranOn, ui);

    ranOn = 0;
    DWORD worker = 0;
    TWorker thread([&] {
        worker = GetCurrentThreadId();
        EXPECT_FALSE(IsUiThread());
        Synchronize([&] { ranOn = GetCurrentThreadId(); });
    });
    ASSERT_TRUE(thread.Wait());
    EXPECT_EQ(ranOn, ui);
    EXPECT_NE(worker, ui);
    EXPECT_FALSE(thread.Error);
}

// A close request from outside (a task list, the end of the session) reaches every top-level
// window of the process, this hidden one too: it stays, and a worker's calls still get through.
TEST(Synchronize, IsStillServedAfterACloseRequestToTheApplicationWindow) {
    TApplicationWindow application;
    SendMessageW(application.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(application.Handle()));
    bool ran = false;
    TWorker thread([&] { Synchronize([&] { ran = true; }); });
    ASSERT_TRUE(thread.Wait());
    EXPECT_TRUE(ran);
    EXPECT_FALSE(thread.Error);
}

BOOL CALLBACK CloseMessageBox(HWND window, LPARAM closed) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (std::wstring(className) == L"#32770") {
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        *reinterpret_cast<bool*>(closed) = true;
        return FALSE;
    }
    return TRUE;
}

// The UI thread sits in a message box; the worker's call runs inside the box's own loop (there
// is no other loop) and closes the box.
TEST(Synchronize, IsServedWhileTheUiThreadShowsAMessageBox) {
    TApplicationWindow application;
    bool closedTheBox = false;
    DWORD ranOn = 0;
    TWorker thread([&] {
        Synchronize([&] {
            ranOn = GetCurrentThreadId();
            EnumThreadWindows(GetCurrentThreadId(), CloseMessageBox, reinterpret_cast<LPARAM>(&closedTheBox));
        });
    });
    // Whether the call is posted before or after the box appears, only the box's loop can
    // run it, and the box exists by then.
    int answer = MessageBoxW(application.Handle(), L"waiting for the worker", L"", MB_OK);
    ASSERT_TRUE(thread.Wait());
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    EXPECT_TRUE(closedTheBox);
    EXPECT_EQ(answer, IDOK);
}

TEST(Synchronize, PassesTheWorksErrorToTheCallerAndRefusesWithoutAUiThread) {
    {
        TApplicationWindow application;
        TWorker thread([] { Synchronize([] { throw EConvertError("'x' is not a valid integer value"); }); });
        ASSERT_TRUE(thread.Wait());
        ASSERT_TRUE(thread.Error);
        EXPECT_EQ(ErrorClassAndMessage(thread.Error),
                  std::make_pair(std::string("EConvertError"), std::string("'x' is not a valid integer value")));
    }
    TWorker orphan([] { Synchronize([] {}); });
    ASSERT_TRUE(orphan.Wait());
    ASSERT_TRUE(orphan.Error);
    EXPECT_EQ(ErrorClassAndMessage(orphan.Error).first, "EOSError");
}

constexpr int kButtonId = 101;

class TTestWindow : public TWindow {
public:
    explicit TTestWindow(std::function<void()> click) {
        OnClick(kButtonId, std::move(click));
        CreateAsWindow(L"TKorTestWindow", WS_OVERLAPPEDWINDOW, 0, ApplicationWindow(), 0, 0, 200, 100);
        button_ = CreateWindowExW(0, L"BUTTON", L"Go", WS_CHILD | BS_PUSHBUTTON, 0, 0, 50, 20, Handle(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
    }
    void Click() { SendMessageW(button_, BM_CLICK, 0, 0); }
    int DestroyedCalls = 0;

protected:
    void Destroyed() override { ++DestroyedCalls; }

private:
    HWND button_ = nullptr;
};

// A worker's call destroys the window while the window's own click handler waits for that
// worker: the window lives until the handler has returned.
TEST(WindowBase, DestructionWaitsForTheRunningHandler) {
    TApplicationWindow application;
    TTestWindow* self = nullptr;
    bool existedAfterTheCall = false, pendingAfterTheCall = false;
    TTestWindow window([&] {
        TWorker thread([&] { Synchronize([&] { self->Destroy(); }); });
        ASSERT_TRUE(thread.Wait());
        existedAfterTheCall = IsWindow(self->Handle()) != FALSE;
        pendingAfterTheCall = self->DestroyPending();
    });
    self = &window;
    HWND handle = window.Handle();
    window.Click();
    EXPECT_TRUE(existedAfterTheCall);
    EXPECT_TRUE(pendingAfterTheCall);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(window.Exists());
    EXPECT_EQ(window.DestroyedCalls, 1);
}

TEST(WindowBase, HandlerErrorsReachTheApplicationHandlerAndTheWindowStays) {
    TApplicationWindow application;
    std::vector<std::pair<std::string, std::string>> seen;
    TApplicationErrorHandler previous =
        SetApplicationErrorHandler([&](const std::exception_ptr& e) { seen.push_back(ErrorClassAndMessage(e)); });
    int clicks = 0;
    TTestWindow window([&] {
        if (++clicks == 1) throw EInOutError("Disk full");
        throw 42;
    });
    window.Click();
    window.Click();
    SetApplicationErrorHandler(std::move(previous));
    EXPECT_TRUE(window.Exists());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("EInOutError"), std::string("Disk full")));
    EXPECT_EQ(seen[1].first, "Unknown");

    // The default handler logs "class : message" (the window layer's own handler shows it too)
    // and the window stays.
    test::TScratchDir dir;
    AppLog = std::make_unique<TLogFile>();
    AppLog->WriteHeader = false;
    AppLog->FormatString = false;
    AppLog->SetFileName(dir / "korinst.log");
    TTestWindow failing([] { throw EConvertError("bad"); });
    failing.Click();
    EXPECT_TRUE(failing.Exists());
    AppLog.reset();
    EXPECT_EQ(test::ReadFile(dir / "korinst.log"), " AppExcept    EConvertError : bad\r\n");
}

}  // namespace
}  // namespace kor
