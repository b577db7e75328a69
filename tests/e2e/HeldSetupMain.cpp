// setup.exe as the end-to-end tests that act during the copying run it: the shipped program's
// start-up, with the installation thread held half-way through the copying until the test lets
// it go. A Cancel or a request to end then lands while the files are being written, however
// loaded the machine is. The test names two events in KOR_HOLD_COPYING: "<name>-held", which
// this program sets once the thread is held, and "<name>-go", which the test sets to let it go
// on. Without that variable the program runs as setup.exe does.
#include <windows.h>

#include <memory>
#include <string>

#include "app/WindowStage.h"
#include "platform/Handles.h"

namespace {

// The events the test named; empty handles when it named none (or they cannot be opened).
struct THold {
    kor::TKernelHandle Held, Go;
};

std::shared_ptr<THold> OpenHold() {
    wchar_t name[200] = {};
    const DWORD length = GetEnvironmentVariableW(L"KOR_HOLD_COPYING", name, 200);
    if (length == 0 || length >= 200) return nullptr;
    auto hold = std::make_shared<THold>();
    hold->Held.Reset(OpenEventW(EVENT_MODIFY_STATE, FALSE, (std::wstring(name) + L"-held").c_str()));
    hold->Go.Reset(OpenEventW(SYNCHRONIZE, FALSE, (std::wstring(name) + L"-go").c_str()));
    return hold->Held && hold->Go ? hold : nullptr;
}

bool Copying(const std::string& stepText) {
    return stepText.rfind("Копирование файлов", 0) == 0 || stepText.rfind("Copy files", 0) == 0;
}

// Holds the thread once, at the first report of the copying that is half-way through (the
// reader reports its percentage after every block it writes).
void HoldHalfWayThroughTheCopying(kor::TProgress& progress, std::shared_ptr<THold> hold) {
    progress.OnReport = [&progress, hold, done = false]() mutable {
        if (done) return;
        const kor::TProgressSnapshot now = progress.Snapshot();
        if (!Copying(now.ProgressText) || now.Position < 50) return;
        done = true;
        SetEvent(hold->Held.Get());
        // A test that has gone away lets the run go on after a while.
        WaitForSingleObject(hold->Go.Get(), 10 * 60 * 1000);
    };
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::shared_ptr<THold> hold = OpenHold();
    if (!hold) return kor::RunSetupProgram();
    return kor::RunSetupProgram([hold](kor::TProgress& progress) { HoldHalfWayThroughTheCopying(progress, hold); });
}
