// The wizard's texts in both languages.
#include "wizard/WizardTexts.h"

#include <array>

#include "wizard/WizardIds.h"

namespace kor {
namespace {

// The Russian welcome line pads its second line with spaces. WelcomeLine pairs it with
// kWelcomeEnglish, and the English control table reuses kWelcomeEnglish for IDC_LABEL1, so the
// English welcome text is the same in both places.
constexpr char kWelcomeRussian[] = "Вас приветствует программа\r\n      установки  системы  ";
constexpr char kWelcomeEnglish[] = "You are welcomed with a program\r\nof installation of system";

// The size 22 must equal the number of entries. With fewer entries, the trailing ones would be
// value-initialised to Id 0 and a null English pointer; with more, the code would not compile.
// Controls missing from this table, such as IDC_LASTMEMO, keep the text from the dialog template.
constexpr std::array<TControlText, 22> kEnglishControlTexts = {{
    {IDC_BTNPREV, "Back"},
    {IDC_BTNNEXT, "Next"},
    {IDC_BTNEXIT, "Exit"},
    {IDC_LABEL1, kWelcomeEnglish},
    {IDC_LABEL2, "WARNING!"},
    {IDC_LABEL3,
     "This program is protected by copyright law and international treaties. Unauthorised reproduction or "
     "distribution of this program, or of any part of it, may result in civil and criminal penalties."},
    {IDC_TYPEINSTRADIOGROUP, "Type of installation"},
    {IDC_TYPEFULL, "Full"},
    {IDC_TYPECUSTOM, "Custom"},
    {IDC_CHECKBOX1, "Installation by default"},
    {IDC_GROUPBOX1, "Directory"},
    {IDC_MEMO1, "The setup will make copying files of the system to the directory below"},
    {IDC_BTNSELDIR, "Browse"},
    {IDC_LABEL5, "Select subsystems for installation"},
    {IDC_GROUPBOX2, "The description of a subsystem"},
    {IDC_LABEL6, "Program folder"},
    {IDC_LABEL7, "Exists folders:"},
    {IDC_ACTADDDEL, "Add/Delete subsystems"},
    {IDC_ACTUNINSTALL, "Uninstall system"},
    {IDC_LABEL4, "Free on disk:"},
    {IDC_LABEL13, "Required:"},
    {IDC_UNINSTALLLABEL, "System will be uninstalled"},
}};

// The pairs are matched to TSummaryHeadings by position: Added, Deleted, Type, Full, Custom,
// Selected, Directory. Reordering these lines would swap the headings. The Full and Custom texts
// start with three spaces so they appear indented under the Type heading.
const TSummaryHeadings kSummaryHeadings = {
    {"Добавляемые подсистемы:", "Added subsystems:"},
    {"Удаляемые подсистемы:", "Deleted subsystems:"},
    {"Тип установки:", "Installation type:"},
    {"   полная", "   full"},
    {"   выборочная", "   custom"},
    {"Выбранные подсистемы:", "Selected subsystems:"},
    {"Каталог:", "Directory:"},
};

}  // namespace

// The span views the namespace-scope array, which has static storage, so callers may keep it for
// the whole run.
std::span<const TControlText> EnglishControlTexts() { return kEnglishControlTexts; }

TBilingual WelcomeLine() { return {kWelcomeRussian, kWelcomeEnglish}; }

TBilingual AgreeButton() { return {"Согласен", "I Agree"}; }

// The text is a string literal, so the returned pointer stays valid for the whole program.
const char* TypePageNoteRussian() {
    return "Программа установки произведет \r\nкопирование файлов \r\nсистемы в указанный ниже каталог.";
}

const TSummaryHeadings& SummaryHeadings() { return kSummaryHeadings; }

// Only amInstall gets the copying wording; any other mode gets the add/delete wording. The name
// goes between two CR-LF breaks, so with name "KOR" the text spans three lines with "KOR" alone on
// the middle one.
std::string SummaryReadyText(TActionMode actionMode, bool english, const std::string& name) {
    if (actionMode == amInstall)
        return english ? "The installation routine of\r\n" + name + "\r\nsystem is ready to copying files."
                       : "Программа инсталляции системы\r\n" + name + "\r\nготова к копированию файлов.";
    return english ? "The installation routine of\r\n" + name + "\r\nsystem is ready to add/delete subsystems."
                   : "Программа инсталляции системы\r\n" + name + "\r\nготова к добавлению/удалению подсистем.";
}

TBilingual FinalMessage(TActionMode actionMode, bool succeeded) {
    struct TTexts {
        TBilingual Done, Failed;
    };
    // There is one row per mode: row 0 is install, row 1 is add/remove, row 2 is uninstall. The
    // function-local static is built on the first call only.
    static const TTexts kTexts[] = {
        {{"Инсталляция завершена", "Installation is completed"},
         {"Установка была прервана", "Installation was interrupted"}},
        {{"Добавление/удаление подсистем завершено", "Add/Delete subsystems is completed"},
         {"Добавление/удаление подсистем не завершено полностью", "Add/Delete subsystems was not completed"}},
        // The English texts of an uninstallation say what the Russian ones say, not "Installation".
        {{"Деинсталляция завершена", "Uninstallation is completed"},
         {"Деинсталляция не завершена", "Uninstallation was interrupted"}},
    };
    // Any mode other than amAddRemove or amUninstall falls to row 0. For example, amUninstall with
    // succeeded false selects row 2 and returns its Failed pair.
    const TTexts& texts = kTexts[actionMode == amAddRemove ? 1 : actionMode == amUninstall ? 2 : 0];
    return succeeded ? texts.Done : texts.Failed;
}

TBilingualText NetworkDiskMessage() {
    return {"Сетевой диск должен быть подключен. Инсталляция будет прервана",
            "Network disk must be mapped. Installation failed"};
}

TBilingualText NoSpaceMessage() { return {"Недостаточно места на диске", "There is not enough place on the disk"}; }

TBilingualText DirectoryNotRootedMessage(const std::string& dir) {
    // In the literal, "\\\\" prints as two backslashes, the start of a network path, next to the
    // "C:\" example. The dir argument is inserted without quotes.
    return {"Директория " + dir +
                " должна начинаться с буквы диска (например, C:\\) или с \\\\. Выберите другую директорию",
            "Folder " + dir + " must begin with a drive letter (for example C:\\) or with \\\\. Choose any folder"};
}

// Here the group name is wrapped in double quotes, while GroupExistsQuestion below inserts it
// bare.
TBilingualText GroupNameRefusedMessage(const std::string& group) {
    return {"Недопустимое имя программной группы \"" + group + "\". Выберите другое имя",
            "The program group name \"" + group + "\" is not allowed. Choose another name"};
}

TBilingualText GroupExistsQuestion(const std::string& group) {
    return {"Программная группа " + group + " уже существует и будет изменена. Продолжить?",
            "Program group " + group + " already exists and will be changed. Continue?"};
}

}  // namespace kor
