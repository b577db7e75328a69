// The settings of one run of setup.exe: start-up owns them and hands them to the windows and,
// through the step context, to the installation thread. Start-up fills what the command line
// and the description say, the wizard what it reads from the description and the registry, the
// engine the outcome.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "model/InstIDF.h"
#include "model/RunSwitches.h"

namespace kor {

struct TRunSettings {
    // Set by start-up.
    std::string DescriptionFileName;  // the description, or the state file of a continuation
    std::string TempDir;              // the Windows temporary directory; holds the log
    std::string StartDir;             // the current directory at start
    std::unique_ptr<TIDFTextFile> SetupDescription;
    bool ContinueMode = false;        // the command line carried a state file
    bool UninstallRequested = false;  // the command line was UNINSTALL
    std::string SystemName;           // "System name" of section "Params" ("Sysname" of a state file)
    // A run without a person at the screen (/SILENT, /VERYSILENT): nothing may show a question,
    // the extension libraries' own windows included.
    bool Unattended = false;
    bool ProgressHidden = false;  // /VERYSILENT: not even the progress window shows
    // The answers of the command line and the answer file: the wizard starts from them, an
    // unattended run goes through it with them.
    TRunAnswers Answers;
    // What the run went on with, as an answer file keeps it; the wizard writes it when the
    // installation starts (/SAVEINF).
    std::optional<TRunAnswers> ChosenAnswers;

    // Set by the wizard from the description and the registry.
    bool InstallTypeCheck = true;  // false when "Install type" is "0"
    int SetupType = 0;             // 1: an installed system is installed anew
    std::string DestDirSetting;    // "DestDir" of the system's registry key

    // Set by the engine alone (INSTALL): Windows is to restart after the windows are gone.
    bool RestartRequested = false;

    // How the run ended, as the process's exit code tells it; set by the wizard (its Exit
    // button, a refused unattended answer, the installation's outcome) and start-up.
    TExitCode ExitCode = TExitCode::Failed;
};

}  // namespace kor
