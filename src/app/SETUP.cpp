// The start-up sequence of setup.exe.
#include "app/SETUP.h"

#include <windows.h>

#include "platform/AppWindow.h"
#include "app/InstTool.h"
#include "engine/Steps.h"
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

// Loads the description, takes its language and system name, and runs the wizard (and the restart
// when the run asks for one); a missing or malformed description is reported and ends the run.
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
        if (auto name = ReadSetupParams(*description).SystemName) settings.SystemName = *name;
    }

    if (stages.RunWindows) stages.RunWindows(settings);
    if (settings.RestartRequested && stages.RestartWindows) stages.RestartWindows();
    description.reset();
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
    CurrentLanguage = LanguageOfDescription(settings.DescriptionFileName);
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
    TReporter& reporter = stages.Reporter ? *stages.Reporter : boxes;
    TRunSettings settings;
    settings.DescriptionFileName = kDescriptionFile;
    CurrentLanguage = 0;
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
            // Written directly, so a log that cannot be written at all ends the run here, before
            // anything is changed; every later line goes through Log and never stops a step.
            AppLog->Write("");
            AppLog->Write("");
            // Before anything is changed.
            running = TakeRunningMark();
            if (running.TakenByAnother) {
                ReportAlreadyRunning(settings, reporter);
                AppLog.reset();
                return 0;
            }
            // A key that stays would hand an old system's name to the next uninstallation.
            if (!DeleteUninstallKey())
                Log(std::string(" the uninstaller's key HKEY_CURRENT_USER") + kUninstallKey + " cannot be deleted");
            if (!params.empty()) ReadCommandLine(params, stages, settings);
            LoadDescriptionAndRun(stages, settings, reporter);
            AppLog.reset();
        } catch (const Exception& e) {
            ShowLastResortError(reporter, e.ClassName(), e.Message());
        } catch (const std::exception& e) {
            ShowLastResortError(reporter, "Exception", e.what());
        }
    } catch (const Exception& e) {
        ShowLastResortError(reporter, e.ClassName(), e.Message());
    }
    settings.SetupDescription.reset();
    if (settingsSeen) *settingsSeen = std::move(settings);
    return 0;
}

}  // namespace kor
