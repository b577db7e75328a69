// The hidden application window and the synchronised call it serves.
#include "platform/AppWindow.h"

#include <exception>
#include <mutex>

#include "platform/Errors.h"
#include "platform/TextConv.h"

namespace kor {

namespace {

constexpr wchar_t kClassName[] = L"TKorApplication";
constexpr UINT kSynchronizeMessage = WM_APP + 0x4B;

// One handed-over piece of work; lives on the waiting caller's stack.
struct TSyncCall {
    const std::function<void()>* Work;
    std::exception_ptr Error;
    TKernelHandle Done;
};

struct TUiState {
    std::mutex Lock;  // guards Window against a caller posting while the window goes away
    HWND Window = nullptr;
    DWORD ThreadId = 0;
};

TUiState& Ui() {
    static TUiState state;
    return state;
}

void RunCall(TSyncCall& call) {
    try {
        (*call.Work)();
    } catch (...) {
        call.Error = std::current_exception();
    }
    SetEvent(call.Done.Get());
}

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kSynchronizeMessage) {
        RunCall(*reinterpret_cast<TSyncCall*>(lParam));
        return 0;
    }
    // A close request from outside reaches every top-level window of the process, hidden ones
    // too. This window lives exactly as long as its object: destroyed earlier, it would leave the
    // synchronised calls nowhere to go, and the installation thread could not even report its end.
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

using TShutdownBlockReasonCreate = BOOL(WINAPI*)(HWND, LPCWSTR);
using TShutdownBlockReasonDestroy = BOOL(WINAPI*)(HWND);

// A user32 function that older systems lack; null there.
template <typename T>
T User32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

void RegisterWindowClass() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ApplicationWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);  // fails harmlessly when already registered
}

}  // namespace

HWND ApplicationWindow() {
    std::lock_guard<std::mutex> lock(Ui().Lock);
    return Ui().Window;
}

TApplicationWindow::TApplicationWindow() {
    RegisterWindowClass();
    handle_.Reset(CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                                  nullptr));
    if (!handle_) throw EOSError("Cannot create the application window: " + LastSystemErrorText());
    std::lock_guard<std::mutex> lock(Ui().Lock);
    previous_ = Ui().Window;
    Ui().Window = handle_.Get();
    Ui().ThreadId = GetCurrentThreadId();
}

TApplicationWindow::~TApplicationWindow() {
    {
        std::lock_guard<std::mutex> lock(Ui().Lock);
        Ui().Window = previous_;
        Ui().ThreadId = previous_ ? GetWindowThreadProcessId(previous_, nullptr) : 0;
    }
    // Calls posted before the window was unpublished still run: their callers are waiting.
    MSG msg;
    while (PeekMessageW(&msg, handle_.Get(), kSynchronizeMessage, kSynchronizeMessage, PM_REMOVE))
        RunCall(*reinterpret_cast<TSyncCall*>(msg.lParam));
}

bool IsUiThread() {
    std::lock_guard<std::mutex> lock(Ui().Lock);
    return Ui().Window && Ui().ThreadId == GetCurrentThreadId();
}

void Synchronize(const std::function<void()>& work) {
    if (IsUiThread()) {
        work();
        return;
    }
    TSyncCall call{&work, nullptr, TKernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr))};
    if (!call.Done) throw EOSError("Cannot create an event: " + LastSystemErrorText());
    {
        std::lock_guard<std::mutex> lock(Ui().Lock);
        if (!Ui().Window) throw EOSError("There is no UI thread to run the call");
        if (!PostMessageW(Ui().Window, kSynchronizeMessage, 0, reinterpret_cast<LPARAM>(&call)))
            throw EOSError("Cannot hand the call to the UI thread: " + LastSystemErrorText());
    }
    WaitForSingleObject(call.Done.Get(), INFINITE);
    if (call.Error) std::rethrow_exception(call.Error);
}

TShutdownBlock::TShutdownBlock(HWND window, const std::string& reason) {
    auto create = User32Function<TShutdownBlockReasonCreate>("ShutdownBlockReasonCreate");
    if (create && create(window, Utf8ToWide(reason).c_str())) window_ = window;
}

TShutdownBlock::~TShutdownBlock() {
    if (!window_) return;
    if (auto destroy = User32Function<TShutdownBlockReasonDestroy>("ShutdownBlockReasonDestroy")) destroy(window_);
}

bool WaitServingMessages(HANDLE object, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        DWORD left = timeoutMs == INFINITE ? INFINITE : (elapsed >= timeoutMs ? 0 : timeoutMs - elapsed);
        DWORD result = MsgWaitForMultipleObjects(1, &object, FALSE, left, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) return true;
        if (result != WAIT_OBJECT_0 + 1) return false;  // timed out or failed
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the outer loop
                return WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}  // namespace kor
