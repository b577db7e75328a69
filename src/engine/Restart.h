// The restart of Windows that a first installation on the 9x family asks for, made by
// start-up after the message loop. The system call itself is handed in, so that tests can
// record what would be asked of the system instead of ending the session (Win32 only).
#pragma once

#include <cstdint>
#include <functional>

namespace kor {

// What became of the shutdown privilege before the restart was asked for.
enum class TShutdownPrivilege {
    NotNeeded,   // the 9x family has no privileges
    Enabled,     // the NT family: enabled for this process
    NotEnabled,  // the NT family: some call on the way failed (the restart is still asked for)
};

// Asks the system to end the session with the flags; true when the system accepted.
using TExitWindows = std::function<bool(unsigned flags, TShutdownPrivilege privilege)>;

// ExitWindowsEx(flags, 0).
bool SystemExitWindows(unsigned flags, TShutdownPrivilege privilege);

// EWX_SHUTDOWN | EWX_REBOOT
constexpr unsigned kRestartFlags = 0x3;

// On the NT family enables the shutdown privilege of the process first; then asks for a
// restart through exitWindows. platformId is dwPlatformId of the running system (2: NT family).
void RestartWindows(const TExitWindows& exitWindows, std::uint32_t platformId);
// The same on the running system.
void RestartWindows(const TExitWindows& exitWindows);

}  // namespace kor
