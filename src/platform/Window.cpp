// The window base: creation, the object behind a window procedure, typed dispatch, deferred
// destruction, and the application-wide error handler.
#include "platform/Window.h"

#include <mutex>

#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/LogFiles.h"
#include "platform/TextConv.h"

namespace kor {

namespace {

// Until the window layer puts its handler in place (it shows the error too), an error is logged.
void DefaultErrorHandler(const std::exception_ptr& error) {
    auto [className, message] = ErrorClassAndMessage(error);
    std::string text = className + " : " + message;
    try {
        Log(" AppExcept    " + Utf8ToAnsi(text));
    } catch (...) {
        // A log that cannot be written is not a new error.
    }
}

struct TErrorHandlerSlot {
    std::mutex Lock;
    TApplicationErrorHandler Handler = DefaultErrorHandler;
};

TErrorHandlerSlot& ErrorSlot() {
    static TErrorHandlerSlot slot;
    return slot;
}

// Dialog messages whose result is the dialog procedure's own return value, not DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) || message == WM_COMPAREITEM ||
           message == WM_VKEYTOITEM || message == WM_CHARTOITEM || message == WM_QUERYDRAGICON ||
           message == WM_INITDIALOG;
}

std::wstring WindowTextOf(HWND window) {
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

}  // namespace

TApplicationErrorHandler SetApplicationErrorHandler(TApplicationErrorHandler handler) {
    std::lock_guard<std::mutex> lock(ErrorSlot().Lock);
    TApplicationErrorHandler previous = std::move(ErrorSlot().Handler);
    ErrorSlot().Handler = handler ? std::move(handler) : TApplicationErrorHandler(DefaultErrorHandler);
    return previous;
}

void HandleApplicationError(const std::exception_ptr& error) noexcept {
    TApplicationErrorHandler handler;
    {
        std::lock_guard<std::mutex> lock(ErrorSlot().Lock);
        handler = ErrorSlot().Handler;
    }
    try {
        handler(error);
    } catch (...) {
        // An error handler that fails has nobody left to tell.
    }
}

TWindow::~TWindow() {
    if (handle_) {
        HWND window = handle_;
        // No handler of a half-destroyed object may run while the window goes away.
        SetWindowLongPtrW(window, isDialog_ ? DWLP_USER : GWLP_USERDATA, 0);
        handle_ = nullptr;
        DestroyWindow(window);
    }
}

void TWindow::Destroy() {
    if (!handle_) return;
    if (handlerDepth_ > 0) {
        destroyPending_ = true;
        return;
    }
    if (isModal_) {
        EndDialog(handle_, 0);
        return;
    }
    DestroyWindow(handle_);
}

void TWindow::SetItemText(int id, const std::string& utf8) const {
    SetDlgItemTextW(handle_, id, Utf8ToWide(utf8).c_str());
}

std::string TWindow::ItemText(int id) const { return WideToUtf8(WindowTextOf(Item(id))); }

void TWindow::SetText(const std::string& utf8) const { SetWindowTextW(handle_, Utf8ToWide(utf8).c_str()); }

void TWindow::CreateAsWindow(const wchar_t* className, DWORD style, DWORD exStyle, HWND owner, int x, int y, int width,
                             int height, const std::string& utf8Text) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    WNDCLASSEXW existing{};
    if (!GetClassInfoExW(wc.hInstance, className, &existing) && !RegisterClassExW(&wc))
        throw EOSError("Cannot register a window class: " + LastSystemErrorText());
    HWND window = CreateWindowExW(exStyle, className, Utf8ToWide(utf8Text).c_str(), style, x, y, width, height, owner,
                                  nullptr, GetModuleHandleW(nullptr), this);
    if (!window) throw EOSError("Cannot create a window: " + LastSystemErrorText());
}

void TWindow::CreateAsDialog(int templateId, HWND owner) {
    isDialog_ = true;
    HWND window = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    if (!window) throw EOSError("Cannot create a dialog: " + LastSystemErrorText());
}

INT_PTR TWindow::RunModal(int templateId, HWND owner) {
    isDialog_ = true;
    isModal_ = true;
    INT_PTR result = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner, DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    isModal_ = false;
    if (result == -1) throw EOSError("Cannot show a dialog: " + LastSystemErrorText());
    return result;
}

void TWindow::EndModal(INT_PTR result) {
    if (handle_) EndDialog(handle_, result);
}

void TWindow::OnClick(int id, std::function<void()> handler) { commands_[{id, BN_CLICKED}] = std::move(handler); }
void TWindow::OnCommand(int id, WORD code, std::function<void()> handler) {
    commands_[{id, code}] = std::move(handler);
}
void TWindow::OnNotify(int id, UINT code, std::function<LRESULT(NMHDR*)> handler) {
    notifies_[{id, code}] = std::move(handler);
}
void TWindow::OnTimer(UINT_PTR id, std::function<void()> handler) { timers_[id] = std::move(handler); }
void TWindow::OnMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
    messages_[message] = std::move(handler);
}

void TWindow::Attach(HWND window, TWindow* self) {
    self->handle_ = window;
    SetWindowLongPtrW(window, self->isDialog_ ? DWLP_USER : GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
}

bool TWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (message) {
    case WM_COMMAND: {
        auto it = commands_.find({LOWORD(wParam), HIWORD(wParam)});
        if (it != commands_.end()) {
            it->second();
            return true;
        }
        break;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        auto it = notifies_.find({static_cast<int>(header->idFrom), header->code});
        if (it != notifies_.end()) {
            result = it->second(header);
            return true;
        }
        break;
    }
    case WM_TIMER: {
        auto it = timers_.find(wParam);
        if (it != timers_.end()) {
            it->second();
            return true;
        }
        break;
    }
    default: break;
    }
    auto it = messages_.find(message);
    if (it == messages_.end()) return false;
    result = it->second(wParam, lParam);
    return true;
}

void TWindow::Detach() {
    SetWindowLongPtrW(handle_, isDialog_ ? DWLP_USER : GWLP_USERDATA, 0);
    handle_ = nullptr;
    destroyPending_ = false;
    --handlerDepth_;  // the handler of WM_NCDESTROY is the last one
    try {
        Destroyed();
    } catch (...) {
        HandleApplicationError(std::current_exception());
    }
}

void TWindow::LeaveHandler() {
    if (--handlerDepth_ == 0 && destroyPending_ && handle_) {
        destroyPending_ = false;
        Destroy();
    }
}

LRESULT CALLBACK TWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        Attach(window, self);
    }
    auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    ++self->handlerDepth_;
    LRESULT result = 0;
    bool handled = false;
    try {
        if (message == WM_CREATE) self->Created();
        handled = self->Dispatch(message, wParam, lParam, result);
    } catch (...) {
        HandleApplicationError(std::current_exception());
        handled = true;
        result = 0;
    }
    if (!handled) result = DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        self->Detach();
        return result;
    }
    self->LeaveHandler();
    return result;
}

INT_PTR CALLBACK TWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) Attach(window, reinterpret_cast<TWindow*>(lParam));
    auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self) return FALSE;
    ++self->handlerDepth_;
    LRESULT result = 0;
    bool handled = false;
    try {
        if (message == WM_INITDIALOG) {
            self->Created();
            result = TRUE;  // the system sets the focus unless a handler says otherwise
            handled = true;
        }
        LRESULT own = 0;
        if (self->Dispatch(message, wParam, lParam, own)) {
            result = own;
            handled = true;
        }
    } catch (...) {
        HandleApplicationError(std::current_exception());
        handled = true;
        result = 0;
    }
    if (message == WM_NCDESTROY) {
        self->Detach();
        return FALSE;
    }
    self->LeaveHandler();
    if (!handled) return FALSE;
    if (ReturnsDirectly(message)) return static_cast<INT_PTR>(result);
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace kor
