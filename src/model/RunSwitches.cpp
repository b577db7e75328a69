// The unattended run's switches and answer file (see RunSwitches.h).
#include "model/RunSwitches.h"

#include <algorithm>

#include "model/ChoiceRules.h"
#include "model/InstIDF.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"

namespace kor {

namespace {

// Several spellings share one switch, such as S and VERYSILENT, or ? and HELP, which is why the
// names are kept apart from these values.
enum class TSwitch { Silent, VerySilent, NoRestart, Help, Log, Directory, Group, Type, Components, LoadInf, SaveInf };

struct TSwitchName {
    const char* Name;
    TSwitch Switch;
    // TakesValue decides in ParseRunSwitches whether "=value" is required or refused.
    bool TakesValue;
};

// The names are upper-case and are compared whole with the upper-cased name typed after "/". So
// "/silent" matches and "/SIL" is unknown.
constexpr TSwitchName kSwitches[] = {
    {"SILENT", TSwitch::Silent, false},
    {"VERYSILENT", TSwitch::VerySilent, false},
    {"S", TSwitch::VerySilent, false},
    {"NORESTART", TSwitch::NoRestart, false},
    {"?", TSwitch::Help, false},
    {"HELP", TSwitch::Help, false},
    {"LOG", TSwitch::Log, true},
    {"DIR", TSwitch::Directory, true},
    {"GROUP", TSwitch::Group, true},
    {"TYPE", TSwitch::Type, true},
    {"COMPONENTS", TSwitch::Components, true},
    {"LOADINF", TSwitch::LoadInf, true},
    {"SAVEINF", TSwitch::SaveInf, true},
};

// Every refusal carries both texts, Russian first and English second, so either language can be
// shown.
TRunSwitchError Refusal(std::string russian, std::string english) { return {std::move(russian), std::move(english)}; }

std::string Trimmed(std::string_view text) { return std::string(TrimControl(text)); }

// An installation directory the wizard would refuse for its ";" (see HoldsPathListSeparator),
// named with where it was given.
TRunSwitchError SemicolonDirectoryRefusal(const std::string& dir, const std::string& where) {
    const std::string name = AnsiToUtf8(dir);
    return Refusal(
        "Директория установки " + name + " (" + where + ") содержит точку с запятой, разделитель каталогов в PATH",
        "The installation folder " + name + " (" + where +
            ") contains a semicolon, the separator of the folders in the PATH");
}

// The words of a comma-separated list, each trimmed; empty words are passed over.
std::vector<std::string> ListWords(std::string_view list) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // The comparison is "<=" so that the piece after the last comma is read too. With "a,,b,"
    // start runs 0, 2, 3, 5 and gives {"a","b"}; with "" it gives no words.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string_view::npos) comma = list.size();
        std::string word = Trimmed(list.substr(start, comma - start));
        if (!word.empty()) words.push_back(std::move(word));
        start = comma + 1;
    }
    return words;
}

std::string JoinWords(const std::vector<std::string>& words) {
    std::string joined;
    // The words are joined by a bare comma; each was trimmed and non-empty, so ListWords reads the
    // joined text back as the same words.
    for (const std::string& word : words) joined += (joined.empty() ? "" : ",") + word;
    return joined;
}

std::optional<TInstallKind> KindOfWord(std::string_view word) {
    // Case is ignored after TrimControl: "custom" and "Custom" both give Custom, and any other
    // word gives nothing.
    const std::string upper = UpperAscii(TrimControl(word));
    if (upper == "FULL") return TInstallKind::Full;
    if (upper == "CUSTOM") return TInstallKind::Custom;
    return std::nullopt;
}

// Sets an optional text once; a second, different value is refused.
template <typename T>
bool SetOnce(std::optional<T>& target, T value) {
    // Giving the same value again is accepted, as with "/DIR=C:\A /DIR=C:\A". A different second
    // value leaves the first in place and returns false.
    if (target && !(*target == value)) return false;
    target = std::move(value);
    return true;
}

// A selection implies a custom installation; with a full one it is a contradiction.
std::optional<TRunSwitchError> CheckKindAndComponents(TRunAnswers& answers, const char* where) {
    // Without a selection the kind is left as it is, set or not.
    if (!answers.Components) return std::nullopt;
    if (answers.Kind == TInstallKind::Full)
        return Refusal(std::string("Выбор подсистем (") + where + ") возможен только при выборочной установке",
                       std::string("A selection of subsystems (") + where + ") needs a custom installation");
    // An unset kind becomes Custom, so "/COMPONENTS=a" alone means a custom installation.
    answers.Kind = TInstallKind::Custom;
    return std::nullopt;
}

// Takes one switch's value into the switches; why it cannot, if it cannot.
std::optional<TRunSwitchError> ApplySwitch(TSwitch which, const std::string& given, const std::string& value,
                                           TRunSwitches& switches) {
    // Switches without a value leave once true, so repeating /SILENT or /NORESTART is harmless.
    bool once = true;
    switch (which) {
    // std::max keeps a level that is already above Silent, so /SILENT after /VERYSILENT does not
    // lower it.
    case TSwitch::Silent: switches.Screen = std::max(switches.Screen, TScreenLevel::Silent); break;
    case TSwitch::VerySilent: switches.Screen = TScreenLevel::VerySilent; break;
    case TSwitch::NoRestart: switches.NoRestart = true; break;
    case TSwitch::Help: switches.Help = true; break;
    case TSwitch::Log: once = SetOnce(switches.LogFile, value); break;
    case TSwitch::LoadInf: once = SetOnce(switches.LoadAnswers, value); break;
    case TSwitch::SaveInf: once = SetOnce(switches.SaveAnswers, value); break;
    case TSwitch::Directory:
        // The directory is checked before SetOnce, so a refused directory is never stored; the
        // message names the switch as it was typed, for example "/dir".
        if (HoldsPathListSeparator(value)) return SemicolonDirectoryRefusal(value, given);
        once = SetOnce(switches.Answers.Directory, value);
        break;
    case TSwitch::Group: once = SetOnce(switches.Answers.ProgramGroup, value); break;
    case TSwitch::Type: {
        const std::optional<TInstallKind> kind = KindOfWord(value);
        if (!kind) {
            return Refusal("Ключ " + given + " принимает FULL или CUSTOM, а не " + value,
                           "The switch " + given + " takes FULL or CUSTOM, not " + value);
        }
        once = SetOnce(switches.Answers.Kind, *kind);
        break;
    }
    case TSwitch::Components: {
        // The value arrives trimmed: "a,,b" gives {"a","b"}, and "," gives no words and is
        // refused.
        std::vector<std::string> words = ListWords(value);
        if (words.empty()) {
            return Refusal("Ключ " + given + " не называет ни одной подсистемы",
                           "The switch " + given + " names no subsystem");
        }
        // SetOnce compares whole lists in order, so "/COMPONENTS=a,b" followed by
        // "/COMPONENTS=b,a" is refused as two different values.
        once = SetOnce(switches.Answers.Components, std::move(words));
        break;
    }
    }
    // The message names the switch as first typed in this argument, not the earlier spelling it
    // conflicts with.
    if (!once)
        return Refusal("Ключ " + given + " задан дважды с разными значениями",
                       "The switch " + given + " is given twice with different values");
    return std::nullopt;
}

}  // namespace

TParsedCommandLine ParseRunSwitches(const std::vector<std::string>& params) {
    TParsedCommandLine parsed;
    TRunSwitches& switches = parsed.Switches;
    for (const std::string& param : params) {
        // Every argument not starting with "/", an empty one included (such as UNINSTALL), is
        // passed on in Params in its order.
        if (param.empty() || param[0] != '/') {
            parsed.Params.push_back(param);
            continue;
        }
        const std::size_t equals = param.find('=');
        // given keeps the spelling typed up to "=" for the messages. name drops the "/" and is
        // upper-cased for the table.
        const std::string given = param.substr(0, equals);
        const std::string name = UpperAscii(std::string_view(given).substr(1));
        const auto* known = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                         [&](const TSwitchName& entry) { return name == entry.Name; });
        if (known == std::end(kSwitches)) {
            // Parsing stops at the first refusal; Switches keeps whatever the earlier arguments
            // set.
            parsed.Error =
                Refusal("Неизвестный ключ командной строки: " + given, "Unknown command-line switch: " + given);
            return parsed;
        }
        const bool hasValue = equals != std::string::npos;
        // The value is trimmed, so "/DIR=" or a value of only control characters counts as no
        // value.
        const std::string value = hasValue ? Trimmed(std::string_view(param).substr(equals + 1)) : std::string();
        if (known->TakesValue && value.empty()) {
            parsed.Error = Refusal("Ключ " + given + " требует значения: " + given + "=...",
                                   "The switch " + given + " needs a value: " + given + "=...");
            return parsed;
        }
        if (!known->TakesValue && hasValue) {
            parsed.Error =
                Refusal("Ключ " + given + " не принимает значения", "The switch " + given + " takes no value");
            return parsed;
        }
        if (std::optional<TRunSwitchError> error = ApplySwitch(known->Switch, given, value, switches)) {
            parsed.Error = std::move(error);
            return parsed;
        }
    }
    // This runs once after every argument, so the order of switches does not matter:
    // "/COMPONENTS=a /TYPE=FULL" is refused just as the reverse is.
    parsed.Error = CheckKindAndComponents(switches.Answers, "/COMPONENTS");
    return parsed;
}

namespace {

// The section names are matched with a-z case ignored.
constexpr char kAnswersSection[] = "Answers";
constexpr char kQuestionsSection[] = "Questions";
constexpr char kLanguageSection[] = "Language";

TRunSwitchError FileRefusal(const std::string& what) {
    return Refusal("Файл ответов не может быть прочитан: " + what, "The answer file cannot be read: " + what);
}

}  // namespace

TAnswerFileReading ReadAnswerFile(std::string_view bytes) {
    TAnswerFileReading reading;
    TIDFTextFile file;
    // LoadFromBytes fails only on the first two lines, so any failure here is reported as a bad
    // beginning.
    if (!file.LoadFromBytes(bytes)) {
        reading.Error = FileRefusal("it does not begin with the line IDF-CPS-text and an empty line");
        return reading;
    }
    TRunAnswers& answers = reading.Answers;
    for (int s = 0; s < file.SectionCount(); ++s) {
        const TIDFSection& section = *file.GetSection(s);
        const bool isAnswers = SameNameAsciiCase(section.Name, kAnswersSection);
        const bool isQuestions = SameNameAsciiCase(section.Name, kQuestionsSection);
        const bool isLanguage = SameNameAsciiCase(section.Name, kLanguageSection);
        // An unknown section refuses the whole file, so a misspelt section is never silently
        // passed over.
        if (!isAnswers && !isQuestions && !isLanguage) {
            reading.Error = FileRefusal("unknown section [" + section.Name + "]");
            return reading;
        }
        for (int p = 0; p < section.ParamCount(); ++p) {
            const TIDFParam& param = *section.GetParam(p);
            const std::string value = Trimmed(param.AsString());
            // Keys are matched after TrimControl with a-z case ignored: "TYPE" and "type" are both
            // Type.
            const auto is = [&](const char* key) { return SameNameAsciiCase(TrimControl(param.Name), key); };
            bool known = true;
            if (isQuestions) {
                // Question names are kept trimmed but with their case, and a repeated name keeps
                // the last value; the names and answers are checked later by CheckQuestionAnswers.
                answers.Questions[Trimmed(param.Name)] = value;
            } else if (isLanguage && is("Language")) {
                const std::string upper = UpperAscii(value);
                if (upper != "ENGLISH" && upper != "RUSSIAN") {
                    reading.Error = FileRefusal("Language=" + value + " (Russian or English)");
                    return reading;
                }
                // 1 stands for English and 0 for Russian, the same numbering RunSwitchesHelp
                // takes.
                answers.Language = upper == "ENGLISH" ? 1 : 0;
            } else if (isAnswers && is("Type")) {
                answers.Kind = KindOfWord(value);
                if (!answers.Kind) {
                    reading.Error = FileRefusal("Type=" + value + " (Full or Custom)");
                    return reading;
                }
            } else if (isAnswers && is("Directory")) {
                // This is the same refusal /DIR gets, so the file and the command line accept the
                // same directories.
                if (HoldsPathListSeparator(value)) {
                    reading.Error = SemicolonDirectoryRefusal(value, "Directory");
                    return reading;
                }
                answers.Directory = value;
            } else if (isAnswers && is("Program Group")) {
                answers.ProgramGroup = value;
            } else if (isAnswers && is("Components")) {
                // Unlike the switch, an empty list is stored here as an empty selection, which
                // still counts as a selection for the kind check below.
                answers.Components = ListWords(value);
            } else {
                known = false;
            }
            // A known key in the wrong section, such as Type in [Language], also ends up here.
            if (!known) {
                reading.Error = FileRefusal("unknown key " + param.Name + " in [" + section.Name + "]");
                return reading;
            }
        }
    }
    // The file is checked on its own: Type=Full together with Components is refused even if
    // switches would later replace one of them.
    reading.Error = CheckKindAndComponents(answers, "Components");
    return reading;
}

std::string WriteAnswerFile(const TRunAnswers& answers) {
    TIDFTextFile file;
    // The sections are written as Language, Answers, Questions, and only answers that are set are
    // written, so ReadAnswerFile gives back the same answers. [Answers] is always written, even
    // when empty.
    if (answers.Language)
        file.AddSection(kLanguageSection)->AddParam("Language")->SetString(*answers.Language ? "English" : "Russian");
    TIDFSection& section = *file.AddSection(kAnswersSection);
    if (answers.Kind) section.AddParam("Type")->SetString(*answers.Kind == TInstallKind::Full ? "Full" : "Custom");
    if (answers.Directory) section.AddParam("Directory")->SetString(*answers.Directory);
    if (answers.ProgramGroup) section.AddParam("Program Group")->SetString(*answers.ProgramGroup);
    if (answers.Components) section.AddParam("Components")->SetString(JoinWords(*answers.Components));
    if (!answers.Questions.empty()) {
        TIDFSection& questions = *file.AddSection(kQuestionsSection);
        // std::map yields the names in byte order, so the questions come out sorted and not in the
        // order they were asked.
        for (const auto& [name, answer] : answers.Questions) questions.AddParam(name)->SetString(answer);
    }
    // There are no root parameters, so SaveToBytes writes the IDF-CPS-text header ReadAnswerFile
    // expects.
    return file.SaveToBytes();
}

TRunAnswers MergeAnswers(const TRunAnswers& fromFile, const TRunAnswers& fromSwitches) {
    // The result starts from the file's answers, and each answer the switches give replaces the
    // file's value whole.
    TRunAnswers merged = fromFile;
    if (fromSwitches.Kind) {
        merged.Kind = fromSwitches.Kind;
        // A full installation given on the command line sets aside the file's selection.
        if (*fromSwitches.Kind == TInstallKind::Full) merged.Components.reset();
    }
    if (fromSwitches.Directory) merged.Directory = fromSwitches.Directory;
    if (fromSwitches.ProgramGroup) merged.ProgramGroup = fromSwitches.ProgramGroup;
    // The switch's list replaces the file's list; the two are not combined.
    if (fromSwitches.Components) merged.Components = fromSwitches.Components;
    if (fromSwitches.Language) merged.Language = fromSwitches.Language;
    // Questions are merged name by name: the switch's answer wins, and the file's other questions
    // are kept.
    for (const auto& [name, answer] : fromSwitches.Questions) merged.Questions[name] = answer;
    // This is worked out after every replacement, so any selection that survives from either side
    // leaves the kind Custom.
    if (merged.Components) merged.Kind = TInstallKind::Custom;  // a selection is a custom installation
    return merged;
}

std::string RunSwitchesHelp(std::uint8_t language) {
    // Only 0 gives the Russian text; any other value gives English.
    if (language == 0)
        return "setup.exe [ключи] [UNINSTALL]\r\n"
               "\r\n"
               "/SILENT\tбез мастера: видно только окно хода установки, вопросов нет\r\n"
               "/VERYSILENT, /S\tничего не показывать\r\n"
               "/LOG=\"файл\"\tдописывать журнал также в этот файл\r\n"
               "/DIR=\"путь\"\tкаталог установки\r\n"
               "/GROUP=\"имя\"\tпрограммная группа\r\n"
               "/TYPE=FULL|CUSTOM\tполная или выборочная установка\r\n"
               "/COMPONENTS=\"a,b\"\tподсистемы: номера, имена разделов или краткие имена\r\n"
               "/LOADINF=\"файл\"\tвзять ответы из файла\r\n"
               "/SAVEINF=\"файл\"\tзаписать ответы этого запуска в файл\r\n"
               "/NORESTART\tне перезагружать компьютер\r\n"
               "\r\n"
               "Коды завершения: 0 готово; 1602 отменено; 1603 ошибка (см. журнал); 1618 уже идёт другая "
               "установка; 3010 готово, нужна перезагрузка; 1641 готово, перезагрузка начата; 87 неверная "
               "командная строка или файл ответов.\r\n";
    return "setup.exe [switches] [UNINSTALL]\r\n"
           "\r\n"
           "/SILENT\tno wizard: only the progress window shows, nothing asks\r\n"
           "/VERYSILENT, /S\tnothing on screen at all\r\n"
           "/LOG=\"file\"\tappend the log to this file too\r\n"
           "/DIR=\"path\"\tthe installation directory\r\n"
           "/GROUP=\"name\"\tthe program group\r\n"
           "/TYPE=FULL|CUSTOM\ta full or a custom installation\r\n"
           "/COMPONENTS=\"a,b\"\tthe subsystems: numbers, section names or short names\r\n"
           "/LOADINF=\"file\"\tread the answers from a file\r\n"
           "/SAVEINF=\"file\"\twrite this run's answers to a file\r\n"
           "/NORESTART\tnever restart the computer\r\n"
           "\r\n"
           "Exit codes: 0 done; 1602 cancelled; 1603 failed (see the log); 1618 another installation is "
           "running; 3010 done, a restart is needed; 1641 done, the restart has begun; 87 bad command line or "
           "answer file.\r\n";
}

}  // namespace kor
