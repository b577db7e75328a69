// The libraries' callbacks and the registration of the running installation they reach.
#include "engine/LibraryCallbacks.h"

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/LogFiles.h"
#include "platform/TextConv.h"
#ifdef _WIN32
#include "platform/AppWindow.h"
#endif

namespace kor {
namespace {

bool OnUiThread() {
#ifdef _WIN32
    return IsUiThread();
#else
    return false;
#endif
}

// The installation the callbacks reach, and how many callbacks are using it: the run does not
// end under a callback, and no lock is held while a callback waits (at the pause gate, or for
// the UI thread), so a callback on another thread never blocks one on the UI thread.
struct TRegistration {
    std::mutex Lock;
    std::condition_variable Idle;
    TStepContext* Context = nullptr;
    int InUse = 0;
};

TRegistration& Registration() {
    static TRegistration registration;
    return registration;
}

// Holds the registered context for one callback; Context is null outside a run.
class TCallbackUse {
public:
    TCallbackUse() {
        std::lock_guard<std::mutex> lock(Registration().Lock);
        Context = Registration().Context;
        if (Context) ++Registration().InUse;
    }
    ~TCallbackUse() {
        if (!Context) return;
        std::lock_guard<std::mutex> lock(Registration().Lock);
        if (--Registration().InUse == 0) Registration().Idle.notify_all();
    }
    TCallbackUse(const TCallbackUse&) = delete;
    TCallbackUse& operator=(const TCallbackUse&) = delete;
    TStepContext* Context = nullptr;
};

}  // namespace

TRunningInstallation::TRunningInstallation(TStepContext& context) {
    std::lock_guard<std::mutex> lock(Registration().Lock);
    Registration().Context = &context;
}

TRunningInstallation::~TRunningInstallation() {
    std::unique_lock<std::mutex> lock(Registration().Lock);
    Registration().Context = nullptr;
    Registration().Idle.wait(lock, [] { return Registration().InUse == 0; });
}

std::uint32_t KOR_STDCALL ProgressCallback(std::int32_t position, const char* text, std::int32_t extra) {
    try {
        TCallbackUse use;
        if (!use.Context) return 0;
        // On the UI thread (a library's question window reporting) the call must not wait at the
        // pause gate: the thread that would open it is this one.
        // The library writes in the ANSI code page; the progress record holds UTF-8.
        return use.Context->Progress.Report(position, text ? AnsiToUtf8(text) : std::string(), extra, !OnUiThread())
                   ? 1
                   : 0;
    } catch (...) {
        return 1;  // a failed report is no cancellation
    }
}

void KOR_STDCALL LogCallback(const char* text) {
    try {
        if (AppLog && text) Log(text);
    } catch (...) {
        // A library's log line is not worth failing its call.
    }
}

namespace {

void RunProgressWindowStep(bool show) {
    try {
        TCallbackUse use;
        if (!use.Context) return;
        const auto& step = show ? use.Context->ShowProgress : use.Context->HideProgress;
        if (step) step();
    } catch (...) {
        // An error cannot cross back into a library.
    }
}

}  // namespace

void KOR_STDCALL HideProgressCallback() { RunProgressWindowStep(false); }
void KOR_STDCALL ShowProgressCallback() { RunProgressWindowStep(true); }

}  // namespace kor
