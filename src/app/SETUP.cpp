// The start-up sequence of setup.exe.
#include "app/SETUP.h"

#include <windows.h>

#include "platform/AppWindow.h"
#include "app/InstTool.h"
#include "engine/Steps.h"
#include "model/AnswerReporter.h"
#include "model/ChoiceRules.h"
#include "model/RunSwitches.h"
#include "model/SetupParams.h"
#include "platform/LogFiles.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "shell/PgrTools.h"
#include "shell/SystemKey.h"
#include "wizard/BoxReporter.h"
#include "wizard/WizardChecks.h"

namespace kor {

namespace {

constexpr char kUninstallKey[] = "\\SOFTWARE\\VIZUVIROZIDO";

std::string SystemTempDir() {
    char buffer[261] = {};
    DWORD n = GetTempPathA(sizeof buffer, buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

bool IsBlank(const std::string& text) { return TrimControl(text).empty(); }

void ReadCommandLine(const std::vector<std::string>& params, const TStartupStages& stages, TRunSettings& settings) {
    std::string joined = JoinedCommandLine(params);
    if (SameNameAsciiCase(joined, "UNINSTALL")) {
        settings.UninstallRequested = true;
        return;
    }
    if (stages.RemoveContinuationShortcut) {
        try {
            stages.RemoveContinuationShortcut();
        } catch (...) {
            // A shortcut that cannot be removed must not stop the continuation.
        }
    }
    settings.ContinueMode = true;
    settings.DescriptionFileName = joined;
    Log(" command line parameter : " + joined);
}

// Loads the description, takes its language and system name, and runs the wizard; a missing or
// malformed description is reported and ends the run.
void LoadDescriptionAndRun(const TStartupStages& stages, TRunSettings& settings, TReporter& reporter) {
    if (!FileExists(settings.DescriptionFileName)) {
        std::string name = AnsiToUtf8(settings.DescriptionFileName);
        reporter.Bilingual(name + " не найден", name + " does not exist", "", kMbTaskModal | kMbIconError);
        return;
    }
    std::unique_ptr<TIDFTextFile>& description = settings.SetupDescription;
    description = std::make_unique<TIDFTextFile>();
    if (!description->LoadFromFile(settings.DescriptionFileName)) {
        std::string name = AnsiToUtf8(settings.DescriptionFileName);
        reporter.Bilingual("неверный формат файла " + name, "Invalid file format " + name, "",
                           kMbTaskModal | kMbIconError);
        description.reset();
        return;
    }
    if (settings.ContinueMode) {
        // The state file keeps them under keys of its own; read here, before the backdrop and the
        // progress window are made, those windows show the saved name in the saved language.
        ReadSavedNameAndLanguage(*description, settings.SystemName, CurrentLanguage);
    } else {
        CurrentLanguage = ReadLanguage(*description);
        if (settings.Answers.Language) CurrentLanguage = *settings.Answers.Language;
        if (auto name = ReadSetupParams(*description).SystemName) settings.SystemName = *name;
    }

    // The description stays loaded through the restart that may follow (see RunSetup).
    if (stages.RunWindows) stages.RunWindows(settings);
}

// A path the administrator typed, taken from the directory the run started in: the run may move
// to the folder of setup.exe before it reads the path.
std::string FromStartDir(const std::string& path, const std::string& startDir) {
    if (path.empty() || IsRootedDirectory(path) || path.starts_with("\\")) return path;
    return IncludeTrailingBackslash(startDir) + path;
}

// A package manager starts the installer from a folder of its own: the description, the licence
// and the archives are then found beside setup.exe.
void FindDescriptionBesideProgram(TRunSettings& settings) {
    if (settings.ContinueMode || FileExists(settings.DescriptionFileName)) return;
    const std::string programDir = ExecutableDir();
    if (programDir.empty() || !FileExists(programDir + settings.DescriptionFileName)) return;
    if (!SetCurrentDirectoryA(programDir.c_str())) return;
    Log(" the description is read from the folder of the program: " + programDir);
    settings.StartDir = CurrentDirectory();
}

// The switches and the answer file, taken into the settings; the refusal in both languages.
std::optional<TRunSwitchError> TakeSwitches(const TRunSwitches& switches, TRunSettings& settings) {
    settings.Unattended = switches.Screen != TScreenLevel::Wizard;
    settings.ProgressHidden = switches.Screen == TScreenLevel::VerySilent;
    const std::string file = switches.LoadAnswers ? FromStartDir(*switches.LoadAnswers, settings.StartDir) : "";
    if (auto error = LoadRunAnswers(file, switches.Answers, settings.Answers)) return error;
    const std::optional<std::string>& dir = settings.Answers.Directory;
    if (dir && !IsRootedDirectory(WithoutTrailingBackslash(*dir)))
        return TRunSwitchError{"Каталог установки " + AnsiToUtf8(*dir) + " должен начинаться с буквы диска",
                               "The installation directory " + AnsiToUtf8(*dir) + " must begin with a drive letter"};
    return std::nullopt;
}

// The answers of a run that went as far as the installation, kept where /SAVEINF names.
bool SaveChosenAnswers(const TRunSettings& settings, const std::string& file, TReporter& reporter) {
    if (!settings.ChosenAnswers) {
        Log(" no answers to save: the run did not reach the installation");
        return true;
    }
    try {
        ReplaceFileContent(file, WriteAnswerFile(*settings.ChosenAnswers));
        Log(" answers saved to " + file);
        return true;
    } catch (const Exception& e) {
        const std::string name = AnsiToUtf8(file);
        reporter.Bilingual("Файл ответов " + name + " не записан: " + e.Message(),
                           "The answer file " + name + " cannot be written: " + e.Message(), "",
                           kMbTaskModal | kMbIconError);
        return false;
    }
}

// Takes the running mark; null when another run holds it. Systems without the global namespace
// (the 9x family) refuse the prefix: the plain name serves there. A mark that cannot be made for
// another reason does not stop the run.
struct TRunningMark {
    TKernelHandle Handle;
    bool TakenByAnother = false;
};

TRunningMark TakeRunningMark() {
    TRunningMark mark;
    const wchar_t* names[] = {kSetupRunningMutex, kSetupRunningMutex + 7};  // without "Global\"
    for (const wchar_t* name : names) {
        mark.Handle.Reset(CreateMutexW(nullptr, FALSE, name));
        const DWORD error = GetLastError();
        if (mark.Handle) {
            mark.TakenByAnother = error == ERROR_ALREADY_EXISTS;
            return mark;
        }
        if (error == ERROR_ACCESS_DENIED) {  // made by another user's run
            mark.TakenByAnother = true;
            return mark;
        }
    }
    Log(" the mark of a running setup cannot be made: " + LastSystemErrorText());
    return mark;
}

// The description's language, so the refusal speaks it; Russian when there is none to read.
std::uint8_t LanguageOfDescription(const std::string& fileName) {
    if (!FileExists(fileName)) return 0;
    TIDFTextFile description;
    return description.LoadFromFile(fileName) ? ReadLanguage(description) : 0;
}

void ReportAlreadyRunning(const TRunSettings& settings, TReporter& reporter) {
    reporter.Bilingual("Программа установки уже запущена.", "Setup is already running.", "",
                       kMbTaskModal | kMbIconExclamation);
}

void ShowLastResortError(TReporter& reporter, const std::string& className, const std::string& message) {
    AppLog.reset();
    // No separator between class name and message: intended, the last-resort box reads so.
    reporter.Report({className + message, "", kMbTaskModal});
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> params;
    std::size_t i = 0;
    bool first = true;
    while (true) {
        while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) <= ' ') ++i;
        if (i >= commandLine.size()) break;
        std::string param;
        bool quoted = false;
        for (; i < commandLine.size(); ++i) {
            char c = commandLine[i];
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (!quoted && static_cast<unsigned char>(c) <= ' ') break;
            param += c;
        }
        if (!first) params.push_back(param);
        first = false;
    }
    return params;
}

std::string JoinedCommandLine(const std::vector<std::string>& params) {
    std::string joined;
    for (const std::string& param : params) {
        if (!IsBlank(joined)) joined += ' ';
        joined += param;
    }
    return joined;
}

void RemoveContinuationShortcut() {
    const std::vector<std::string> items{std::string("|||") + kContinuationShortcutName};
    std::string errorText;
    DealProgramGroup(gtDeleteShortcuts, StartupFolderName(), &items, false, errorText);
}

bool DeleteUninstallKey() {
    return !RegistryKeyExists(HKEY_CURRENT_USER, kUninstallKey) || DeleteRegistryTree(HKEY_CURRENT_USER, kUninstallKey);
}

int RunSetup(const std::vector<std::string>& params, const TStartupStages& stages, TRunSettings* settingsSeen) {
    TBoxReporter boxes;
    TReporter& shown = stages.Reporter ? *stages.Reporter : boxes;
    // Start-up's own messages: boxes, or the log alone when nobody is at the screen.
    TAnswerReporter nobody({});
    TRunSettings settings;
    settings.DescriptionFileName = kDescriptionFile;
    CurrentLanguage = 0;
    const TParsedCommandLine commandLine = ParseRunSwitches(params);
    const TRunSwitches& switches = commandLine.Switches;
    TReporter& reporter = switches.Screen == TScreenLevel::Wizard ? shown : nobody;
    TExitCode exitCode = TExitCode::Failed;
    try {
        TApplicationWindow applicationWindow;
        // The shell's link objects live in the UI thread's apartment: every program-group task
        // runs there.
        TComInit com;
        PrepareShellLinks();
        TRunningMark running;  // held to the end of the run, whatever ends it
        try {
            settings.TempDir = SystemTempDir();
            settings.StartDir = CurrentDirectory();
            AppLog = std::make_unique<TLogFile>(nullptr);
            AppLog->SetFileName(IncludeTrailingBackslash(settings.TempDir) + "korinst.log");
            AppLog->WriteHeader = false;
            if (switches.LogFile) {
                auto copy = std::make_unique<TLogFile>(nullptr);
                copy->SetFileName(FromStartDir(*switches.LogFile, settings.StartDir));
                copy->WriteHeader = false;
                AppLog->SetCopy(std::move(copy));
            }
            // Written directly, so a log that cannot be written at all ends the run here, before
            // anything is changed; every later line goes through Log and never stops a step.
            AppLog->Write("");
            AppLog->Write("");
            // The refusals speak the description's language, when there is one to read.
            CurrentLanguage = LanguageOfDescription(settings.DescriptionFileName);
            std::optional<TRunSwitchError> refused = commandLine.Error;
            if (!refused) refused = TakeSwitches(switches, settings);
            if (refused) {
                reporter.Bilingual(refused->Russian, refused->English, "", kMbTaskModal | kMbIconError);
                AppLog.reset();
                return static_cast<int>(TExitCode::BadCommandLine);
            }
            if (switches.Help) {
                Log(" the switches are shown");
                reporter.Report({RunSwitchesHelp(CurrentLanguage), "", kMbTaskModal});
                AppLog.reset();
                return static_cast<int>(TExitCode::Done);
            }
            // Before anything is changed.
            running = TakeRunningMark();
            if (running.TakenByAnother) {
                ReportAlreadyRunning(settings, reporter);
                AppLog.reset();
                return static_cast<int>(TExitCode::AlreadyRunning);
            }
            // From here the description, once loaded, decides; what goes wrong before speaks Russian.
            CurrentLanguage = 0;
            // A key that stays would hand an old system's name to the next uninstallation.
            if (!DeleteUninstallKey())
                Log(std::string(" the uninstaller's key HKEY_CURRENT_USER") + kUninstallKey + " cannot be deleted");
            if (!commandLine.Params.empty()) ReadCommandLine(commandLine.Params, stages, settings);
            FindDescriptionBesideProgram(settings);
            LoadDescriptionAndRun(stages, settings, reporter);
            exitCode = settings.ExitCode;
            if (switches.SaveAnswers &&
                !SaveChosenAnswers(settings, FromStartDir(*switches.SaveAnswers, settings.StartDir), reporter))
                exitCode = TExitCode::Failed;
            if (settings.RestartRequested) {
                if (switches.NoRestart) {
                    Log(" the restart is left to the administrator (/NORESTART)");
                    exitCode = TExitCode::RestartNeeded;
                } else {
                    exitCode = TExitCode::RestartStarted;
                }
            }
            Log(" exit code " + std::to_string(static_cast<int>(exitCode)));
            if (settings.RestartRequested && !switches.NoRestart && stages.RestartWindows) stages.RestartWindows();
            AppLog.reset();
        } catch (const Exception& e) {
            exitCode = TExitCode::Failed;
            ShowLastResortError(reporter, e.ClassName(), e.Message());
        } catch (const std::exception& e) {
            exitCode = TExitCode::Failed;
            ShowLastResortError(reporter, "Exception", e.what());
        }
    } catch (const Exception& e) {
        exitCode = TExitCode::Failed;
        ShowLastResortError(reporter, e.ClassName(), e.Message());
    }
    settings.SetupDescription.reset();
    if (settingsSeen) *settingsSeen = std::move(settings);
    return static_cast<int>(exitCode);
}

}  // namespace kor
