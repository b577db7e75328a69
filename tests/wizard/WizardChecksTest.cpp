// The checks between the pages: the installation directory, disk space, the program group,
// the names later steps delete, and the system's registry settings.
#include "WizardFixture.h"

#include <algorithm>

#include "model/RunValues.h"
#include "platform/Messages.h"
#include "wizard/WizardChecks.h"
#include "wizard/WizardIds.h"

namespace kor::test {
namespace {

using TWizardChecks = TWizardTest;

// Each case gives a directory, the OnlyNewDir flag, the scripted answers, the expected result and
// how many message boxes must appear. A missing directory passes with no box. An existing one
// without OnlyNewDir gets one Yes/No question, and its answer is the result. With OnlyNewDir an
// existing one gets a warning and is refused, even with Yes scripted.
TEST_F(TWizardChecks, CheckInstallDirAsksAboutExistingDirectories) {
    // Only "exists" is created; "absent" stays missing, so the first two cases never meet an
    // existing directory.
    CreateDirectoryA((dir_ / "exists").c_str(), nullptr);
    struct {
        std::string dir;
        bool onlyNewDir;
        std::vector<int> answers;
        bool result;
        // The number of message boxes the case must show; zero skips the text checks below.
        int questions;
    } cases[] = {
        {dir_ / "absent", false, {}, true, 0},
        {dir_ / "absent", true, {}, true, 0},
        // Nothing in an existing directory is deleted: the one question is whether to go on.
        {dir_ / "exists", false, {kIdYes, kIdNo}, true, 1},
        {dir_ / "exists", false, {kIdNo}, false, 1},
        {dir_ / "exists", true, {kIdYes, kIdYes}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir + (c.onlyNewDir ? " OnlyNewDir" : ""));
        // Answer replaces the scripted reporter, so Shown holds only this case's boxes. Extra
        // answers, such as the kIdNo after kIdYes, are never used because only one box appears.
        Answer(c.answers);
        EXPECT_EQ(CheckInstallDir(c.dir, c.onlyNewDir, *messages_), c.result);
        // ASSERT rather than EXPECT, so a wrong count stops the case before Shown[0] is read.
        ASSERT_EQ(static_cast<int>(messages_->Shown.size()), c.questions);
        if (c.questions == 0) continue;
        const std::string& first = messages_->Shown[0].Text;
        // With OnlyNewDir the box is a warning with no Yes/No buttons, which is why the scripted
        // Yes answers cannot make the result true.
        if (c.onlyNewDir) {
            EXPECT_EQ(first, "Директория " + c.dir + " уже существует. Выберите другую директорию");
            EXPECT_EQ(messages_->Shown[0].Flags, unsigned(kMbTaskModal | kMbIconExclamation));
            continue;
        }
        // The question keeps a space after the CR LF, and its flags carry Yes/No but no icon.
        EXPECT_EQ(first, "Директория " + c.dir + " уже существует.\r\n Продолжить?");
        EXPECT_EQ(messages_->Shown[0].Flags, unsigned(kMbTaskModal | kMbYesNo));
    }
}

// A root or a folder of the system or of the users is refused, saying why, before any question
// about an existing directory, however it is spelled (the user's profile here is a scratch
// folder the environment names); so is a folder with ";", which the machine's PATH would split.
TEST_F(TWizardChecks, CheckInstallDirRefusesRootsAndSystemFolders) {
    // profile becomes the user's profile folder once USERPROFILE points at it. semicolon is a real
    // directory, so its refusal cannot come from the directory being absent.
    const std::string profile = dir_ / "Profile", semicolon = dir_ / "a;b";
    ASSERT_TRUE(CreateDirectoryA(profile.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(semicolon.c_str(), nullptr));
    // The old USERPROFILE is kept so the end of the test can put it back for later tests in the
    // same process.
    char previous[MAX_PATH] = {};
    GetEnvironmentVariableA("USERPROFILE", previous, MAX_PATH);
    SetEnvironmentVariableA("USERPROFILE", profile.c_str());
    // The Windows folder and Program Files are read from the running system, so the cases match
    // wherever the test runs.
    char windows[MAX_PATH] = {}, programFiles[MAX_PATH] = {}, shortName[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    GetEnvironmentVariableA("ProgramFiles", programFiles, MAX_PATH);
    GetShortPathNameA(programFiles, shortName, MAX_PATH);  // "C:\\PROGRA~1" (Wine hashes its own)
    // Each case pairs a spelling with the reason fragment expected in the Russian and in the
    // English text.
    const struct {
        std::string dir;
        const char* russian;
        const char* english;
    } cases[] = {
        {"C:", "является корневым каталогом диска", "is the root of a disk"},
        {"C:\\.", "является корневым каталогом диска", "is the root of a disk"},
        {"\\\\?\\C:\\", "является корневым каталогом диска", "is the root of a disk"},
        {"\\\\server\\share", "является корневым каталогом диска", "is the root of a disk"},
        {windows, "является каталогом Windows", "is the Windows folder"},
        {shortName, "является каталогом программ", "is a Program Files folder"},
        {profile + " ", "является профилем пользователя", "is a user's profile folder"},
        {semicolon, "содержит точку с запятой, разделитель каталогов в PATH,",
         "contains a semicolon, the separator of the folders in the PATH,"},
        {"C:\\Korvelane;", "содержит точку с запятой, разделитель каталогов в PATH,",
         "contains a semicolon, the separator of the folders in the PATH,"},
    };
    // CurrentLanguage 0 selects the Russian texts and 1 the English ones; every case runs in both.
    for (int language : {0, 1}) {
        CurrentLanguage = language;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.dir);
            // Most of these folders exist, so if the refusal came after the existing-directory
            // question, these Yes answers would make the check pass. The single box and the false
            // result show that the refusal comes first.
            Answer({kIdYes, kIdYes, kIdYes});
            EXPECT_FALSE(CheckInstallDir(c.dir, false, *messages_));
            ASSERT_EQ(messages_->Shown.size(), 1u);
            EXPECT_EQ(messages_->Shown[0].Text,
                      language == 0 ? "Директория " + c.dir + " " + c.russian +
                                          " и не может быть директорией установки. Выберите другую директорию"
                                    : "Folder " + c.dir + " " + c.english +
                                          " and cannot be the installation folder. Choose another folder");
            EXPECT_EQ(messages_->Shown[0].Flags, unsigned(kMbTaskModal | kMbIconExclamation));
        }
    }
    // Put the saved profile path back.
    SetEnvironmentVariableA("USERPROFILE", previous);
}

// A rooted directory starts with a drive letter and a colon, or with a double backslash.
// "C:Korvelane" has no backslash after the drive and "1:\\x" has no letter, so both fail. A group
// name may hold single backslashes between its parts. It may not hold an empty, blank or dot-only
// part (even padded, as " .. "), a leading, trailing or doubled backslash, a drive, or a forward
// slash.
TEST(WizardNames, RootedDirectoriesAndSafeGroupNames) {
    for (const char* dir : {"C:\\Korvelane", "d:\\", "C:", "\\\\server\\share\\dir"})
        EXPECT_TRUE(IsRootedDirectory(dir)) << dir;
    for (const char* dir : {"Korvelane", "\\Korvelane", "C:Korvelane", ".\\x", "..\\x", "", "1:\\x"})
        EXPECT_FALSE(IsRootedDirectory(dir)) << dir;
    for (const char* group : {"Korvelane", "Korvelane Demo", "Maker\\Product", "v1.2"})
        EXPECT_TRUE(IsAcceptableGroupName(group)) << group;
    for (const char* group :
         {"", "   ", ".", "..", " .. ", "...", "..\\..", "a\\..\\..", "\\a", "a\\", "a\\\\b", "C:\\x", "a/b"})
        EXPECT_FALSE(IsAcceptableGroupName(group)) << group;
}

// The directory page refuses a relative path with its own message, then accepts a rooted one and
// stores it without the trailing backslash. The group page then refuses names made of dot parts
// and accepts a nested group.
TEST_F(TWizardChecks, UnsafeDirectoryAndGroupNamesAreRefusedOnTheirPages) {
    // System path supplies the default directory; dir_/new does not exist, so no
    // existing-directory question is asked.
    CreateWizard(WizardDescription(true, {"System path=" + (dir_ / "new")}));
    // Page 1 to page 2; the Next below reaches page 3, the directory page.
    Next();
    ASSERT_EQ(Next(), 3);
    SetText(IDC_EDITSELDIR, "Korvelane");
    // A refused directory keeps the wizard on page 3.
    EXPECT_EQ(Next(), 3);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0],
              "Folder Korvelane must begin with a drive letter (for example C:\\) or with \\\\. Choose any folder");
    SetText(IDC_EDITSELDIR, dir_ / "new\\");
    // The full type is preselected, so Next skips the component page 4 and lands on page 5.
    ASSERT_EQ(Next(), 5);
    EXPECT_EQ(Wizard().Choices().InstallDir, dir_ / "new");
    for (const char* group : {"..", " . ", "Programs\\..\\.."}) {
        SCOPED_TRACE(group);
        // Clear the shown boxes so each group yields exactly one.
        Answer({});
        SetText(IDC_EDFOLDER, group);
        EXPECT_EQ(Next(), 5);
        EXPECT_EQ(Shown().size(), 1u);
    }
    SetText(IDC_EDFOLDER, "");  // an empty edit means the default group
    // Setting the edit's text updates the choice at once, without Next; the default is the
    // description's Program Group.
    EXPECT_EQ(Wizard().Choices().ProgramGroup, "Korvelane");
    SetText(IDC_EDFOLDER, "Maker\\Product");
    // Page 8 is the summary.
    EXPECT_EQ(Next(), 8);
    EXPECT_EQ(Wizard().Choices().ProgramGroup, "Maker\\Product");
}

// The check needs more free space than is required. A value equal to the requirement is refused
// and one kilobyte more passes, both for the full type on page 3 and for a custom selection on
// page 4.
TEST_F(TWizardChecks, FreeSpaceEqualToTheRequirementIsRefused) {
    // Full: 1100 K needed.
    CreateWizard(WizardDescription(true, {"System path=" + (dir_ / "new")}));
    // Pages 1 to 3. freeSpaceK_ is read through services_.FreeSpace when Next is clicked, so
    // changing it between clicks changes the check.
    Next();
    Next();
    freeSpaceK_ = 1100;
    EXPECT_EQ(Next(), 3);
    EXPECT_EQ(Shown(), std::vector<std::string>{"There is not enough place on the disk"});
    freeSpaceK_ = 1101;
    // 1101 K exceeds 1100 K, so the wizard moves on to page 5.
    EXPECT_EQ(Next(), 5);
    // Custom, with only Core (110 K) ticked.
    Back();
    // Back has returned to page 3, where the custom type makes Next lead to the component page 4.
    Click(IDC_TYPECUSTOM);
    ASSERT_EQ(Next(), 4);
    // Every marked subsystem except Core is unmarked, which leaves only Core's 100 K archive: 100
    // K * 1.1 = 110 K.
    for (TSysNode* node : Wizard().DescriptionTree().AllNodes())
        if (node->Info.ShortName != "Core" && node->Info.Marked) Unmark(*node);
    EXPECT_EQ(Wizard().RequiredK(), "110");
    freeSpaceK_ = 110;
    // Clear the box from the full-type check so Shown holds only this one.
    Answer({});
    EXPECT_EQ(Next(), 4);
    EXPECT_EQ(Shown(), std::vector<std::string>{"There is not enough place on the disk"});
    freeSpaceK_ = 111;
    EXPECT_EQ(Next(), 5);
    // The install tree built from the custom choice holds Core alone.
    EXPECT_EQ(Wizard().Choices().InstallTree.ChildCount(), 1);
}

// The existing groups come from the Common Programs folder in the scratch registry. A folder that
// differs from the default group only in case still counts as existing and brings a Yes/No
// question, and a hidden folder is not listed.
TEST_F(TWizardChecks, ProgramGroupInTheListInAnotherCaseIsQuestioned) {
    const std::string programs = dir_ / "Programs";
    CreateDirectoryA(programs.c_str(), nullptr);
    // KORVELANE differs only in case from the description's Program Group, Korvelane.
    CreateDirectoryA((programs + "\\KORVELANE").c_str(), nullptr);
    CreateDirectoryA((programs + "\\Hidden").c_str(), nullptr);
    SetFileAttributesA((programs + "\\Hidden").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                "Common Programs", programs);
    CreateWizard(WizardDescription(false, {"System path=" + (dir_ / "new")}));
    Next();
    Next();
    // The full type is the default, so page 3 goes straight to 5.
    ASSERT_EQ(Next(), 5);
    EXPECT_EQ(SendMessageW(Item(IDC_FOLDERSLISTBOX), LB_GETCOUNT, 0, 0), 1);  // the hidden folder is left out
    // The edit keeps the description's spelling, not the folder's.
    EXPECT_EQ(Text(IDC_EDFOLDER), "Korvelane");
    // No keeps the wizard on page 5 after the question.
    Answer({kIdNo});
    EXPECT_EQ(Next(), 5);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Программная группа Korvelane уже существует и будет изменена. Продолжить?");
    // Unlike the directory checks, this question is not task-modal and carries the exclamation
    // icon.
    EXPECT_EQ(messages_->Shown[0].Flags, unsigned(kMbYesNo | kMbIconExclamation));
    Answer({kIdYes});
    EXPECT_EQ(Next(), 8);
    // A click in the list puts the group into the edit; an empty edit means the default.
    SendMessageW(Item(IDC_FOLDERSLISTBOX), LB_SETCURSEL, 0, 0);
    Back();
    SendMessageW(Wizard().Handle(), WM_COMMAND, MAKEWPARAM(IDC_FOLDERSLISTBOX, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Item(IDC_FOLDERSLISTBOX)));
    // The selected entry is taken with the folder's own spelling.
    EXPECT_EQ(Wizard().Choices().ProgramGroup, "KORVELANE");
    SetText(IDC_EDFOLDER, "");
    EXPECT_EQ(Wizard().Choices().ProgramGroup, "Korvelane");
}

// Emptying the directory edit and moving the focus away shows an error, returns the focus to the
// edit and keeps the earlier directory.
TEST_F(TWizardChecks, LeavingTheDirectoryEmptyKeepsThePreviousOne) {
    CreateWizard(WizardDescription(false, {"System path=" + (dir_ / "new")}));
    Next();
    ASSERT_EQ(Next(), 3);
    SetFocus(Item(IDC_EDITSELDIR));
    SetText(IDC_EDITSELDIR, "");
    // Moving the focus to the full-type radio button is what triggers the check of the emptied
    // edit.
    SetFocus(Item(IDC_TYPEFULL));
    ASSERT_EQ(Shown(), std::vector<std::string>{"Не указан каталог!"});
    // 0xF0 masks the icon bits of the message-box flags, so only the error icon is compared.
    EXPECT_EQ(messages_->Shown[0].Flags & 0xF0, unsigned(kMbIconError));
    EXPECT_EQ(GetFocus(), Item(IDC_EDITSELDIR));
    EXPECT_EQ(Wizard().Choices().InstallDir, dir_ / "new");
    // A directory typed and confirmed with Enter counts without the edit losing the focus.
    SetText(IDC_EDITSELDIR, dir_ / "typed");
    // Next reads the edit itself and takes the typed directory, which need not exist.
    EXPECT_EQ(Next(), 5);
    EXPECT_EQ(Wizard().Choices().InstallDir, dir_ / "typed");
}

// OnlyNewDir is read from a value padded with spaces. Because the default directory already
// exists, the third Next is refused with one box.
TEST_F(TWizardChecks, OnlyNewDirRefusesAnExistingDirectory) {
    CreateDirectoryA((dir_ / "exists").c_str(), nullptr);
    // System path points at the directory created above.
    CreateWizard(WizardDescription(false, {"System path=" + (dir_ / "exists"), "OnlyNewDir= 1 "}));
    EXPECT_TRUE(Wizard().OnlyNewDir());
    Next();
    Next();
    // The third Next, from page 3, fails the check and stays on the page.
    EXPECT_EQ(Next(), 3);
    ASSERT_EQ(Shown().size(), 1u);
}

// ReadRegistrySettings fills dir, group and destDir from the values that are present and leaves
// the others alone. It returns true only once SubSystems has entries. ReadInstalledList returns
// the value names under SubSystems, whatever their data.
TEST_F(TWizardChecks, RegistrySettingsAndInstalledList) {
    std::string dir = "C:\\Before", group = "Before", destDir;
    // With no key at all the call fails and dir keeps its value.
    EXPECT_FALSE(ReadRegistrySettings(dir, group, destDir));
    EXPECT_EQ(dir, "C:\\Before");
    EXPECT_TRUE(ReadInstalledList().empty());

    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "Path", "D:\\Sys\\");
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "DestDir", "D:\\Req");
    EXPECT_FALSE(ReadRegistrySettings(dir, group, destDir));  // settings read, but nothing installed
    // The trailing backslash of Path is dropped.
    EXPECT_EQ(dir, "D:\\Sys");
    // There is no Program Group value yet, so group is untouched.
    EXPECT_EQ(group, "Before");
    EXPECT_EQ(destDir, "D:\\Req");

    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "Program Group", "Grp");
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane\\SubSystems", "Core", "Installed");
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane\\SubSystems", "Docs", "anything");
    // Docs' value is not "Installed", yet it is listed below: only the names count.
    EXPECT_TRUE(ReadRegistrySettings(dir, group, destDir));
    EXPECT_EQ(group, "Grp");
    std::vector<std::string> names = ReadInstalledList();
    // Registry enumeration order is not fixed, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Core", "Docs"}));
}

}  // namespace
}  // namespace kor::test
