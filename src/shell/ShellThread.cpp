// The short-lived threads of the shell work.
#include "shell/ShellThread.h"

#include <windows.h>

#include <exception>

#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/Handles.h"

namespace kor {

namespace {

struct TThreadCall {
    const std::function<void()>* Body;
    std::exception_ptr Error;
};

DWORD WINAPI ThreadMain(void* parameter) {
    auto* call = static_cast<TThreadCall*>(parameter);
    try {
        (*call->Body)();
    } catch (...) {
        call->Error = std::current_exception();
    }
    return 0;
}

}  // namespace

void RunShortLivedThread(const std::function<void()>& body) {
    TThreadCall call{&body, nullptr};
    TKernelHandle thread(CreateThread(nullptr, 0, ThreadMain, &call, 0, nullptr));
    if (!thread) throw EOSError("Cannot start a thread: " + LastSystemErrorText());
    // The call lives on this stack: wait for the thread's end whatever happens (a quit
    // message ends one serving wait early and is left for the outer loop).
    if (IsUiThread())
        while (!WaitServingMessages(thread.Get(), INFINITE)) {
        }
    else
        WaitForSingleObject(thread.Get(), INFINITE);
    if (call.Error) std::rethrow_exception(call.Error);
}

}  // namespace kor
