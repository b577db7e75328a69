// Start-up of setup.exe: the run's settings, the command line and the start-up sequence that
// loads the description and hands over to the windows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/RunValues.h"
#include "platform/Messages.h"
#include "shell/PgrTools.h"

namespace kor {

// The parts of the run that belong to later stages of the program. Each is optional: an
// empty one is skipped.
struct TStartupStages {
    // Removes the Startup-folder shortcut that started a continuation; errors are ignored.
    std::function<void()> RemoveContinuationShortcut;
    // Creates the backdrop and the wizard on the run's settings, runs the message loop, destroys
    // the wizard.
    std::function<void(TRunSettings& settings)> RunWindows;
    // Restarts Windows (asked for by the engine through the settings' RestartRequested), unless
    // the command line says /NORESTART.
    std::function<void()> RestartWindows;
    // Start-up's own messages when a person is at the screen. Default: message boxes.
    TReporter* Reporter = nullptr;
};

// Splits a Windows command line into parameters: blanks separate them, double quotes group
// and are dropped. The program name (the first parameter) is not included.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Joins the parameters with one blank each, skipping the blank while the text so far is blank.
std::string JoinedCommandLine(const std::vector<std::string>& params);

// Deletes the shortcut "continue KOR Setup" from the Startup folder (the start-up stage of a
// continuation). Errors are the caller's to ignore.
void RemoveContinuationShortcut();

// Deletes HKEY_CURRENT_USER\SOFTWARE\VIZUVIROZIDO, the uninstaller's hand-over key.
// False when the key is there and cannot be deleted.
[[nodiscard]] bool DeleteUninstallKey();

// The name of the mark a running setup.exe holds: a second run that finds it says so and ends
// without touching anything (two runs would edit the same PATH and uninst.inf). In the global
// namespace, so runs in other sessions see it too.
inline constexpr wchar_t kSetupRunningMutex[] = L"Global\\KorinstSetupRunning";

// The whole start-up sequence: the switches (see model/RunSwitches.h) taken out of the
// parameters, the description loaded, the windows run; returns the run's exit code (TExitCode).
// The run's settings live as long as the call; settings, when given, receives them as the
// windows left them (for tests).
int RunSetup(const std::vector<std::string>& params, const TStartupStages& stages, TRunSettings* settings = nullptr);

}  // namespace kor
