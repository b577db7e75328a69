// The wizard's pages driven as a user drives them: Next, Back, the radio buttons and edits,
// with the message boxes answered by script.
#include "WizardFixture.h"

#include <algorithm>

#include "model/RunValues.h"
#include "platform/Messages.h"
#include "platform/Registry.h"
#include "wizard/WizardIds.h"

namespace kor::test {
namespace {

using TWizardFlow = TWizardTest;

// A new installation walked forward and back. Full skips page 4 and custom visits it; page 8 is
// the summary and page 9 runs the installation, which fails here and reports the interruption.
TEST_F(TWizardFlow, NewInstallationFullAndCustomWithBack) {
    CreateWizard(WizardDescription(false, {"System path=" + (dir_ / "new")}));
    EXPECT_EQ(Wizard().PageId(), 1);
    // Neither page 1 nor page 2 has a Back button.
    EXPECT_FALSE(Visible(IDC_BTNPREV));
    EXPECT_EQ(Next(), 2);
    // Page 1's Next consults the registry and logs that the system is absent.
    EXPECT_TRUE(Logged(" Demo was not installed"));
    EXPECT_FALSE(Visible(IDC_BTNPREV));
    EXPECT_EQ(Next(), 3);
    EXPECT_EQ(Text(IDC_TYPEFULL), "Полная (1M)");  // 1000 K * 1.1 = 1100 K
    EXPECT_EQ(Back(), 2);
    EXPECT_EQ(Next(), 3);
    // With the full type, Next skips page 4.
    EXPECT_EQ(Next(), 5);  // full
    EXPECT_EQ(Back(), 3);
    Click(IDC_TYPECUSTOM);
    EXPECT_FALSE(Wizard().FullInstall());
    EXPECT_EQ(Next(), 4);
    EXPECT_EQ(Back(), 3);
    EXPECT_EQ(Next(), 4);
    EXPECT_EQ(Next(), 5);
    EXPECT_EQ(Back(), 4);
    EXPECT_EQ(Next(), 5);
    EXPECT_EQ(Next(), 8);
    EXPECT_EQ(Back(), 5);
    EXPECT_EQ(Next(), 8);
    // With the default 1000000 K free, no box has appeared on the way.
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Next(), 9);
    // Page 9 hides the wizard while the installation runs.
    EXPECT_FALSE(IsWindowVisible(Wizard().Handle()));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_TRUE(Logged(" installation engine is not available"));
    // The run ends with a system-modal error box that names the interruption.
    EXPECT_EQ(Shown(), std::vector<std::string>{"Установка была прервана"});
    EXPECT_EQ(messages_->Shown[0].Flags, unsigned(kMbSystemModal | kMbIconError));
    // A new installation leaves InstallLevel at 1; the add/remove run below gives 2.
    EXPECT_EQ(Wizard().Choices().InstallLevel, 1);
}

// Where Next leads from page 1 on an installed or a new system.
TEST_F(TWizardFlow, WelcomePageLeadsByRegistryAndCommandLine) {
    // Each case gives whether the registry records an installation, the Install type and SetupType
    // parameters, the uninstall request, and the page and mode Next must reach. With SetupType 0
    // an installed system gets the choice on page 6. SetupType 1 reinstalls unless uninstallation
    // is requested, which it then forces. Install type 0 treats the system as new.
    struct {
        const char* name;
        bool installed;
        const char* installType;
        int setupType;
        bool uninstall;
        int page;
        TActionMode mode;
    } cases[] = {
        {"new system", false, "1", 0, false, 2, amInstall},
        {"installed", true, "1", 0, false, 6, amAddRemove},
        {"installed, UNINSTALL", true, "1", 0, true, 6, amAddRemove},  // the choice is offered
        {"installed, SetupType 1", true, "1", 1, false, 2, amInstall},
        {"installed, SetupType 1, UNINSTALL", true, "1", 1, true, 6, amUninstall},
        {"installed, Install type 0", true, "0", 1, true, 2, amInstall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no wizard, default settings and no log, so Logged sees only this
        // case's lines.
        wizard_.reset();
        settings_ = {};
        settings_.UninstallRequested = c.uninstall;
        DeleteFileA((dir_ / "korinst.log").c_str());
        if (c.installed) RecordInstalled({"Core"});
        CreateWizard(WizardDescription(
            false, {std::string("Install type=") + c.installType, "SetupType=" + std::to_string(c.setupType)}));
        EXPECT_EQ(Next(), c.page);
        EXPECT_EQ(Wizard().Choices().ActionMode, c.mode);
        // "Install type" "0": the registry is never consulted.
        EXPECT_EQ(Logged(" search of settings KOR in the registry"), std::string(c.installType) != "0");
        // The registry is cleared so that only the next case's installed flag decides.
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, "Software\\Korvelane");
    }
}

// Maintenance of an installed system: page 6, then page 7 for ticking, then a summary that lists
// the changes. Back from the summary rebuilds the trees from the installed set.
TEST_F(TWizardFlow, MaintenanceAddsAndRemovesAndStepsBack) {
    RecordInstalled({"Core", "Viewer", "Samples"});
    CreateWizard(WizardDescription(false));
    EXPECT_EQ(Next(), 6);
    EXPECT_TRUE(Visible(IDC_ACTADDDEL));
    EXPECT_FALSE(Visible(IDC_UNINSTALLLABEL));
    // Page 6 is the first page in maintenance, so it has no Back button.
    EXPECT_FALSE(Visible(IDC_BTNPREV));
    EXPECT_EQ(Wizard().Choices().InstallDir, "C:\\Installed");  // from the registry, backslash dropped
    EXPECT_EQ(Next(), 7);
    // No tick has changed yet.
    EXPECT_EQ(Text(IDC_LABEL15), "0 K");
    EXPECT_EQ(Wizard().InstalledK(), 660);  // Core, Viewer, Samples: 600 K * 1.1
    EXPECT_EQ(Back(), 6);
    EXPECT_EQ(Next(), 7);
    // Untick Viewer (and Samples with it), tick Tools.
    for (TSysNode* node : Wizard().DescriptionTree().AllNodes()) {
        if (node->Info.ShortName == "Viewer") Unmark(*node);
        if (node->Info.ShortName == "Tools") Mark(*node);
    }
    EXPECT_EQ(Next(), 8);
    // The caption names the add/remove action.
    EXPECT_EQ(Caption(), "Добавление / удаление подсистем Demo");
    EXPECT_EQ(Text(IDC_LASTMEMO),
              "\r\nДобавляемые подсистемы:\r\nTools\r\n\r\nУдаляемые подсистемы:\r\nViewer\r\nSamples");
    EXPECT_EQ(Back(), 7);
    // Back from the summary empties the install tree.
    EXPECT_EQ(Wizard().Choices().InstallTree.ChildCount(), 0);
    EXPECT_EQ(Wizard().Choices().RemoveTree.ChildCount(), 2);  // Core and Viewer: the installed set again
    EXPECT_EQ(Next(), 8);
    EXPECT_EQ(Next(), 9);
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(Shown(), std::vector<std::string>{"Добавление/удаление подсистем не завершено полностью"});
    // The add/remove run gives InstallLevel 2.
    EXPECT_EQ(Wizard().Choices().InstallLevel, 2);
}

// The system is installed and uninstallation is requested. SetupType 0 offers the choice, and
// choosing uninstall goes from page 6 straight to 9. SetupType 1 forces it, with a label instead
// of the radio group.
TEST_F(TWizardFlow, UninstallationChosenOrForced) {
    RecordInstalled({"Core"});
    settings_.UninstallRequested = true;
    CreateWizard(WizardDescription(false));
    EXPECT_EQ(Next(), 6);
    // SetupType 0: the choice is offered, add/remove preselected.
    EXPECT_TRUE(Visible(IDC_ACTRADIOGROUP));
    EXPECT_EQ(IsDlgButtonChecked(Wizard().Handle(), IDC_ACTADDDEL), BST_CHECKED);
    EXPECT_EQ(Wizard().Choices().ActionMode, amAddRemove);
    Click(IDC_ACTUNINSTALL);
    // Uninstallation skips pages 7 and 8.
    EXPECT_EQ(Next(), 9);
    EXPECT_TRUE(Logged(" the uninstall tree of subsystems was created"));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(Shown(), std::vector<std::string>{"Деинсталляция не завершена"});

    // A fresh wizard with cleared boxes; UninstallRequested stays true from above, and the
    // registry still records Core.
    wizard_.reset();
    Answer({});
    settings_.SetupType = 0;
    // The description's SetupType 1 is what forces the uninstallation here.
    CreateWizard(WizardDescription(false, {"SetupType=1"}));
    EXPECT_EQ(Next(), 6);
    EXPECT_TRUE(Visible(IDC_UNINSTALLLABEL));
    EXPECT_FALSE(Visible(IDC_ACTRADIOGROUP));
    EXPECT_EQ(Text(IDC_UNINSTALLLABEL), "Система будет деинсталлирована");
    // Forced uninstallation also goes from page 6 to page 9.
    EXPECT_EQ(Next(), 9);
    EXPECT_EQ(Wizard().Choices().ActionMode, amUninstall);

    // In English the outcome names the uninstallation too.
    wizard_.reset();
    Answer({});
    settings_.SetupType = 0;
    CreateWizard(WizardDescription(true, {"SetupType=1"}));
    EXPECT_EQ(Next(), 6);
    EXPECT_EQ(Next(), 9);
    ASSERT_TRUE(PumpUntilClosed());
    // Checked first, so back() is never called on an empty list.
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back(), "Uninstallation was interrupted");
}

// In continuation mode the wizard starts hidden on page 9 and runs at once; with no engine it
// reports the interruption and closes.
TEST_F(TWizardFlow, ContinuationStartsTheThreadAtCreation) {
    settings_.ContinueMode = true;
    CreateWizard(WizardDescription(true));
    EXPECT_EQ(Wizard().PageId(), 9);
    EXPECT_FALSE(IsWindowVisible(Wizard().Handle()));
    ASSERT_TRUE(PumpUntilClosed());
    EXPECT_EQ(Shown(), std::vector<std::string>{"Installation was interrupted"});
    EXPECT_TRUE(Logged(" closing if dialog window of installation"));
}

// Titles and button texts of every page, in both languages.
TEST_F(TWizardFlow, PageTextsInBothLanguages) {
    // A page, the caption it must show and the text of its Next button.
    struct TPageText {
        int page;
        const char* caption;
        const char* next;
    };
    const std::vector<TPageText> russian = {
        {1, "Установка системы Demo", "Далее >"},   {2, "Лицензионное соглашение", "Согласен"},
        {3, "Выбор типа установки", "Далее >"},     {4, "Выбор устанавливаемых подсистем", "Далее >"},
        {5, "Выбор программной группы", "Далее >"}, {8, "Установка системы Demo", "Установить"},
    };
    const std::vector<TPageText> english = {
        {1, "Installation of system Demo", "Next"}, {2, "The license agreement", "I Agree"},
        {3, "Select install type", "Next >"},       {4, "Select of installed subsystems", "Next >"},
        {5, "Select program group", "Next >"},      {8, "Installation of Demo", "Install"},
    };
    for (bool inEnglish : {false, true}) {
        SCOPED_TRACE(inEnglish ? "English" : "Russian");
        wizard_.reset();
        // A new installation, so the sequence runs 1, 2, 3, 4, 5 and 8.
        CreateWizard(WizardDescription(inEnglish, {"System path=" + (dir_ / "new")}));
        Click(IDC_TYPECUSTOM);
        for (const TPageText& expected : inEnglish ? english : russian) {
            if (expected.page > 1) Next();
            // Custom must be chosen on page 3 itself so that the following Next visits page 4.
            if (expected.page == 3) Click(IDC_TYPECUSTOM);
            ASSERT_EQ(Wizard().PageId(), expected.page);
            EXPECT_EQ(Caption(), expected.caption);
            EXPECT_EQ(Text(IDC_BTNNEXT), expected.next);
        }
        // Back and Exit are read once the loop has reached page 8.
        EXPECT_EQ(Text(IDC_BTNPREV), inEnglish ? "Back" : "< Назад");
        EXPECT_EQ(Text(IDC_BTNEXIT), inEnglish ? "Exit" : "Выход");
        // Page 8's ready label puts the system name on its own line.
        EXPECT_EQ(Text(IDC_LABEL8), inEnglish
                                        ? "The installation routine of\r\nDemo\r\nsystem is ready to copying files."
                                        : "Программа инсталляции системы\r\nDemo\r\nготова к копированию файлов.");
    }
    // Pages 6 and 7, in English.
    wizard_.reset();
    // Pages 6 and 7 appear only for an installed system.
    RecordInstalled({"Core"});
    CreateWizard(WizardDescription(true));
    EXPECT_EQ(Next(), 6);
    EXPECT_EQ(Caption(), "Select process");
    EXPECT_EQ(Text(IDC_BTNNEXT), "Next");
    EXPECT_EQ(Text(IDC_ACTADDDEL), "Add/Delete subsystems");
    EXPECT_EQ(Next(), 7);
    EXPECT_EQ(Caption(), "Select of add/delete subsystems");
    EXPECT_EQ(Text(IDC_BTNNEXT), "Next >");
    EXPECT_EQ(Next(), 8);
    EXPECT_EQ(Caption(), "Add/Delete of Demo");
    EXPECT_EQ(Text(IDC_BTNNEXT), "Add/Del");
}

// With no licence file, page 2 is still shown, but empty and with Next's usual text.
TEST_F(TWizardFlow, WelcomeTextAndTheMissingLicenceKeepNext) {
    DeleteFileA((dir_ / "licence.txt").c_str());
    CreateWizard(WizardDescription(false));
    // The spacing and line breaks of the welcome label are compared exactly.
    EXPECT_EQ(Text(IDC_LABEL1), "Вас приветствует программа\r\n      установки  системы  \r\nDemo !");
    EXPECT_EQ(Next(), 2);
    EXPECT_EQ(Text(IDC_BTNNEXT), "Далее >");  // no licence: the button keeps its text
    EXPECT_EQ(Text(IDC_LICENSEMEMO), "");
}

// A licence is Windows-1251 text, or UTF-8 when it says so with the byte order mark; its
// lines get CR LF ends either way.
TEST_F(TWizardFlow, TheLicenceIsReadInItsOwnEncoding) {
    // The bytes written as the licence file, and the text the memo must then show; the first case
    // ends its line with a bare LF, the second with CR LF.
    struct {
        std::string Bytes;
        std::string Shown;
    } cases[] = {
        {"\xCB\xE8\xF6\xE5\xED\xE7\xE8\xFF\nLicence", "Лицензия\r\nLicence"},
        {"\xEF\xBB\xBF\xD0\x9B\xD0\xB8\xD1\x86\xD0\xB5\xD0\xBD\xD0\xB7\xD0\xB8\xD1\x8F\r\nLicence",
         "Лицензия\r\nLicence"},
    };
    // Each case writes the file and creates a new wizard, which replaces the previous one.
    for (const auto& c : cases) {
        WriteFile(dir_ / "licence.txt", c.Bytes);
        CreateWizard(WizardDescription(false));
        EXPECT_EQ(Next(), 2);
        EXPECT_EQ(Text(IDC_LICENSEMEMO), c.Shown);
        // A licence that was read turns Next into the agree button.
        EXPECT_EQ(Text(IDC_BTNNEXT), "Согласен");
    }
}

// A full English installation into a new directory. The summary memo and the block the preparation
// writes to the log both list the type, all five subsystems in the description's order, and the
// directory.
TEST_F(TWizardFlow, SummaryMemoAndLogLines) {
    CreateWizard(WizardDescription(true, {"System path=" + (dir_ / "new")}));
    Next();
    Next();
    EXPECT_EQ(Next(), 5);
    EXPECT_EQ(Next(), 8);
    const std::string dir = dir_ / "new";
    EXPECT_EQ(Text(IDC_LASTMEMO),
              "Installation type:\r\n   full\r\n\r\nSelected subsystems:\r\nCore\r\nViewer\r\n"
              "Samples\r\nDocs\r\nTools\r\n\r\nDirectory:\r\n   " +
                  dir);
    std::vector<std::string> lines = LogLines();
    // Earlier log lines vary, so the comparison starts at the block's first line.
    auto start = std::find(lines.begin(), lines.end(), " IN procedure PREPAREINSTALL");
    ASSERT_NE(start, lines.end());
    // At least 16 lines must follow, so start + 16 stays in range.
    ASSERT_GE(lines.end() - start, 16);
    EXPECT_EQ(std::vector<std::string>(start, start + 16),
              (std::vector<std::string>{" IN procedure PREPAREINSTALL", "", " list of subsystems:", "        full",
                                        "     ", "     Selected subsystems:", "     Core", "     Viewer",
                                        "     Samples", "     Docs", "     Tools", "     ",
                                        "     Directory:", "        " + dir, "", " OUT procedure PREPAREINSTALL"}));
}

}  // namespace
}  // namespace kor::test
