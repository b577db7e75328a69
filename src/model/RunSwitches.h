// The switches an administrator gives setup.exe for a run without a person at the screen, and
// the answer file that carries the same answers. Switches begin with "/", are matched without
// regard to letter case and are taken out of the command line; what remains is read as before
// (nothing, UNINSTALL, or a state file, whose path never begins with "/").
//
// Both sources give the same answers: the installation type, directory, program group,
// selection, language and the answers to the engine's questions. A switch wins over the answer
// file where both give one (see MergeAnswers).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kor {

// The exit code of every run, interactive ones included, as deployment tools read them.
enum class TExitCode : int {
    Done = 0,
    BadCommandLine = 87,    // an unknown or malformed switch or answer file; nothing changed
    Cancelled = 1602,       // by the user, or a question answered with cancel
    Failed = 1603,          // the log says where
    AlreadyRunning = 1618,  // another setup.exe holds the running mark
    RestartStarted = 1641,  // done, and the installer has started the restart
    RestartNeeded = 3010,   // done, and the system works only after a restart (/NORESTART)
};

// What the run shows: the wizard as always; only the progress window (/SILENT); nothing at
// all (/VERYSILENT, /S). Nothing asks a person in either silent level.
enum class TScreenLevel : std::uint8_t { Wizard, Silent, VerySilent };

enum class TInstallKind : std::uint8_t { Full, Custom };

struct TRunAnswers {
    std::optional<TInstallKind> Kind;
    std::optional<std::string> Directory;
    std::optional<std::string> ProgramGroup;
    // Subsystems by number, section name or short name, as the selection page would tick them.
    std::optional<std::vector<std::string>> Components;
    std::optional<std::uint8_t> Language;  // 0 Russian, 1 English
    // The engine's questions by name, each with the answer word the file gives.
    std::map<std::string, std::string> Questions;

    bool operator==(const TRunAnswers&) const = default;
};

struct TRunSwitches {
    TScreenLevel Screen = TScreenLevel::Wizard;
    bool NoRestart = false;
    bool Help = false;
    std::optional<std::string> LogFile;
    std::optional<std::string> LoadAnswers;  // /LOADINF
    std::optional<std::string> SaveAnswers;  // /SAVEINF
    TRunAnswers Answers;                     // /TYPE, /DIR, /GROUP, /COMPONENTS
};

// Why a command line or an answer file is refused, in both languages (UTF-8).
struct TRunSwitchError {
    std::string Russian;
    std::string English;
};

struct TParsedCommandLine {
    TRunSwitches Switches;
    std::vector<std::string> Params;  // what is not a switch, in order
    std::optional<TRunSwitchError> Error;
};

// Takes the switches out of the parameters (already split and unquoted). An unknown switch, a
// value where none belongs or none where one does, an unknown type or an empty list, a /DIR
// holding ";" (see HoldsPathListSeparator), and a switch repeated with another value are refused.
TParsedCommandLine ParseRunSwitches(const std::vector<std::string>& params);

// The text /? and /HELP show: the switches and exit codes, in the language given (0 Russian,
// 1 English), lines separated by CR LF.
std::string RunSwitchesHelp(std::uint8_t language);

// The answer file: an IDF text file a person can read and edit.
//   [Language]  Language=Russian|English
//   [Answers]   Type=Full|Custom, Directory=..., Program Group=..., Components=a,b,c
//   [Questions] one line per question: its name = its answer word
// ANSI bytes, as every IDF file. Error when the bytes are no IDF file, a key or value is unknown,
// or the Directory holds ";".
struct TAnswerFileReading {
    TRunAnswers Answers;
    std::optional<TRunSwitchError> Error;
};
TAnswerFileReading ReadAnswerFile(std::string_view bytes);
std::string WriteAnswerFile(const TRunAnswers& answers);

// The answers of the file with every answer the switches give put over them; a selection they
// leave makes the installation custom.
TRunAnswers MergeAnswers(const TRunAnswers& fromFile, const TRunAnswers& fromSwitches);

}  // namespace kor
