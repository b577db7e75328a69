// The four callbacks the subsystem libraries receive (through the loader's ProgressProc,
// LogProc, HideProgressProc and ShowProgressProc). A library calls them without any context,
// from its own code and possibly its own threads, so they reach the running installation
// through one registration that the thread holds for the length of its run; a call that comes
// before or after a run touches nothing.
#pragma once

#include <cstdint>

#include "engine/StepContext.h"

#if defined(_WIN32) && !defined(_WIN64)
#define KOR_STDCALL __stdcall
#else
#define KOR_STDCALL
#endif

namespace kor {

// Reports progress; the result (1 go on, 0 stop) tells the library whether to go on. It is a
// 32-bit value, as the libraries' kit declares it: a byte would leave the rest of the return
// register undefined for a library that reads all of it.
std::uint32_t KOR_STDCALL ProgressCallback(std::int32_t position, const char* text, std::int32_t extra);
// Writes the text to the log unchanged.
void KOR_STDCALL LogCallback(const char* text);
// Hide and show the progress window on the UI thread (directly when called there).
void KOR_STDCALL HideProgressCallback();
void KOR_STDCALL ShowProgressCallback();

using TProgressProc = std::uint32_t(KOR_STDCALL*)(std::int32_t, const char*, std::int32_t);
using TLogProc = void(KOR_STDCALL*)(const char*);
using TProgressWindowProc = void(KOR_STDCALL*)();

// Makes the context the one the callbacks reach, for the object's lifetime. Destruction waits
// for a callback that is still running.
class TRunningInstallation {
public:
    explicit TRunningInstallation(TStepContext& context);
    ~TRunningInstallation();
    TRunningInstallation(const TRunningInstallation&) = delete;
    TRunningInstallation& operator=(const TRunningInstallation&) = delete;
};

}  // namespace kor
