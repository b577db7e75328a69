// Helpers of the shell and engine tests under Wine.
#include "ShellTestSupport.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/AppWindow.h"
#include "platform/TextConv.h"

namespace kor::test {

// The thread starts inside the constructor, after work_ is set. A failed start is recorded as a
// test failure, and Wait then returns false.
TWorker::TWorker(std::function<void()> work) : work_(std::move(work)) {
    thread_.Reset(CreateThread(nullptr, 0, Run, this, 0, nullptr));
    if (!thread_) ADD_FAILURE() << "cannot start a worker thread";
}

TWorker::~TWorker() {
    // The zero time-out only asks whether the thread has ended. The long wait still serves
    // messages, since the work may need the UI thread to answer.
    if (thread_ && WaitForSingleObject(thread_.Get(), 0) != WAIT_OBJECT_0) {
        // Still running after a failed wait: it uses this object, so it must not outlive it.
        WaitServingMessages(thread_.Get(), INFINITE);
    }
}

bool TWorker::Wait() {
    if (!thread_ || !WaitServingMessages(thread_.Get(), kThreadTimeoutMs)) return false;
    if (error_) std::rethrow_exception(error_);
    return true;
}

// An exception is caught here rather than left to leave the thread function, and Wait rethrows it
// on the test's thread.
DWORD WINAPI TWorker::Run(void* self) {
    auto* worker = static_cast<TWorker*>(self);
    try {
        worker->work_();
    } catch (...) {
        worker->error_ = std::current_exception();
    }
    return 0;
}

std::string ProcessPath() {
    // The first call gives the size with its terminator and the second the length without it: a
    // Path of "C:\WIN" gives 7, then 6, and the resize drops the spare byte.
    DWORD size = GetEnvironmentVariableA("Path", nullptr, 0);
    if (size == 0) return {};
    std::string value(size, '\0');
    value.resize(GetEnvironmentVariableA("Path", value.data(), size));
    return value;
}

TSavedProcessPath::TSavedProcessPath()
    : saved_(ProcessPath()), existed_(GetEnvironmentVariableA("Path", nullptr, 0) > 0) {}

// A Path that did not exist is removed again rather than set to an empty value.
TSavedProcessPath::~TSavedProcessPath() { SetEnvironmentVariableA("Path", existed_ ? saved_.c_str() : nullptr); }

TShortcut ReadShortcut(const std::string& file) {
    TShortcut shortcut;
    TComPtr<IShellLinkA> link;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid());
    if (FAILED(hr)) {
        ADD_FAILURE() << "no shell link object: " << std::hex << hr;
        return shortcut;
    }
    TComPtr<IPersistFile> persist = link.As<IPersistFile>(IID_IPersistFile);
    if (!persist || FAILED(persist->Load(Utf8ToWide(AnsiToUtf8(file)).c_str(), STGM_READ))) {
        ADD_FAILURE() << "cannot load the shortcut " << file;
        return shortcut;
    }
    char buffer[MAX_PATH * 2];
    // The buffer is cleared before each getter, so a call that writes nothing gives an empty field
    // rather than the previous one.
    auto text = [&](auto call) {
        buffer[0] = 0;
        call();
        return std::string(buffer);
    };
    shortcut.Target = text([&] { link->GetPath(buffer, sizeof buffer, nullptr, SLGP_RAWPATH); });
    shortcut.Arguments = text([&] { link->GetArguments(buffer, sizeof buffer); });
    shortcut.WorkingDirectory = text([&] { link->GetWorkingDirectory(buffer, sizeof buffer); });
    shortcut.Description = text([&] { link->GetDescription(buffer, sizeof buffer); });
    shortcut.IconFile = text([&] { link->GetIconLocation(buffer, sizeof buffer, &shortcut.IconIndex); });
    return shortcut;
}

}  // namespace kor::test
