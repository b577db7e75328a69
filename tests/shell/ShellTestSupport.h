// Helpers of the shell and engine tests under Wine: a worker thread that plays the
// installation thread while the test's thread serves as the UI thread, the process's Path
// kept and given back, and the reading of shortcuts through the shell's link object.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "platform/Handles.h"

namespace kor::test {

constexpr DWORD kThreadTimeoutMs = 60000;

// Runs work on a thread of its own; Wait serves the calling (UI) thread's messages meanwhile.
class TWorker {
public:
    explicit TWorker(std::function<void()> work);
    ~TWorker();
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;
    // True when the work ended within the time-out; its error, if any, is thrown here.
    bool Wait();

private:
    static DWORD WINAPI Run(void* self);
    std::function<void()> work_;
    std::exception_ptr error_;
    TKernelHandle thread_;
};

// Gives the process's Path back when the test ends.
class TSavedProcessPath {
public:
    TSavedProcessPath();
    ~TSavedProcessPath();
    TSavedProcessPath(const TSavedProcessPath&) = delete;
    TSavedProcessPath& operator=(const TSavedProcessPath&) = delete;

private:
    std::string saved_;
    bool existed_;
};
std::string ProcessPath();

// A shortcut as the shell reads it back.
struct TShortcut {
    std::string Target, Arguments, WorkingDirectory, IconFile, Description;
    int IconIndex = -1;
};
// Loads the .lnk file; fails the test (and returns empty fields) when it cannot.
TShortcut ReadShortcut(const std::string& file);

}  // namespace kor::test
