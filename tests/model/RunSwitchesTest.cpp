// The unattended run's switches and answer file, read as an administrator writes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/RunSwitches.h"

namespace kor::test {
namespace {

using Words = std::vector<std::string>;

TEST(RunSwitches, SwitchesAreTakenOutAndTheRestIsLeftInOrder) {
    // Switch names match in any letter case, and each word without a leading "/" stays a
    // parameter. The /Dir value loses its trailing space, and "Core, 3 ,,Tools" splits at the
    // commas into trimmed, non-empty names: Core, 3 and Tools.
    const TParsedCommandLine parsed = ParseRunSwitches(
        {"/verysilent", "C:\\state", "/Dir=C:\\Program Files\\Demo ", "/GROUP=Demo", "/components=Core, 3 ,,Tools",
         "/LOG=C:\\logs\\demo.log", "/NoRestart", "file", "/SaveInf=a.inf"});
    ASSERT_FALSE(parsed.Error);
    // Only the two words without a slash remain, in their original order.
    EXPECT_EQ(parsed.Params, (Words{"C:\\state", "file"}));
    const TRunSwitches& s = parsed.Switches;
    EXPECT_EQ(s.Screen, TScreenLevel::VerySilent);
    EXPECT_TRUE(s.NoRestart);
    EXPECT_FALSE(s.Help);
    EXPECT_EQ(s.LogFile, "C:\\logs\\demo.log");
    EXPECT_EQ(s.SaveAnswers, "a.inf");
    // No switch here asks to load an answer file, so LoadAnswers stays unset.
    EXPECT_FALSE(s.LoadAnswers);
    EXPECT_EQ(s.Answers.Directory, "C:\\Program Files\\Demo");
    EXPECT_EQ(s.Answers.ProgramGroup, "Demo");
    EXPECT_EQ(s.Answers.Components, (Words{"Core", "3", "Tools"}));
    EXPECT_EQ(s.Answers.Kind, TInstallKind::Custom);  // a selection is a custom installation

    // Without switches nothing changes: the old command lines read as before.
    EXPECT_EQ(ParseRunSwitches({"UNINSTALL"}).Params, Words{"UNINSTALL"});
    // An empty command line keeps the full wizard.
    EXPECT_EQ(ParseRunSwitches({}).Switches.Screen, TScreenLevel::Wizard);
    // The quieter level wins, in either order; the short form is the quietest.
    EXPECT_EQ(ParseRunSwitches({"/VERYSILENT", "/SILENT"}).Switches.Screen, TScreenLevel::VerySilent);
    EXPECT_EQ(ParseRunSwitches({"/SILENT"}).Switches.Screen, TScreenLevel::Silent);
    EXPECT_EQ(ParseRunSwitches({"/s"}).Switches.Screen, TScreenLevel::VerySilent);
    EXPECT_TRUE(ParseRunSwitches({"/?"}).Switches.Help);
    // The type value matches in any letter case, so full gives Full.
    EXPECT_EQ(ParseRunSwitches({"/TYPE=full"}).Switches.Answers.Kind, TInstallKind::Full);
    // The same value twice is no contradiction.
    EXPECT_FALSE(ParseRunSwitches({"/DIR=C:\\A", "/dir=C:\\A"}).Error);
}

TEST(RunSwitches, ABadSwitchIsRefusedWithItsReasonInBothLanguages) {
    const struct {
        Words Params;
        const char* English;
    } cases[] = {
        {{"/QUIET"}, "Unknown command-line switch: /QUIET"},
        {{"/"}, "Unknown command-line switch: /"},
        {{"/DIR"}, "The switch /DIR needs a value: /DIR=..."},
        {{"/Dir=  "}, "The switch /Dir needs a value: /Dir=..."},
        {{"/SILENT=1"}, "The switch /SILENT takes no value"},
        {{"/TYPE=MINIMAL"}, "The switch /TYPE takes FULL or CUSTOM, not MINIMAL"},
        {{"/COMPONENTS=, ,"}, "The switch /COMPONENTS names no subsystem"},
        {{"/GROUP=A", "/GROUP=B"}, "The switch /GROUP is given twice with different values"},
        {{"/TYPE=FULL", "/COMPONENTS=Core"}, "A selection of subsystems (/COMPONENTS) needs a custom installation"},
        // On the machine's PATH the folder would be split in pieces the removal never finds.
        {{"/Dir=C:\\a;b"},
         "The installation folder C:\\a;b (/Dir) contains a semicolon, the separator of the folders in the PATH"},
        {{"/DIR=C:\\Demo;"},
         "The installation folder C:\\Demo; (/DIR) contains a semicolon, the separator of the folders in the PATH"},
    };
    // Each case must be refused with exactly this English text and with some non-empty Russian
    // text. The message quotes the switch as it was written, so /Dir and /DIR keep their own case.
    for (const auto& c : cases) {
        const TParsedCommandLine parsed = ParseRunSwitches(c.Params);
        // ASSERT ends the test when a case parses without error, before Error is dereferenced
        // below.
        ASSERT_TRUE(parsed.Error) << c.English;
        EXPECT_EQ(parsed.Error->English, c.English);
        EXPECT_FALSE(parsed.Error->Russian.empty());
    }
}

TEST(RunSwitches, AnAnswerFileReadsBackWhatWasWritten) {
    TRunAnswers answers;
    answers.Kind = TInstallKind::Custom;
    answers.Directory = "D:\\Tools\\Demo";
    answers.ProgramGroup = "Demo\\Tools";
    answers.Components = Words{"Core", "Viewer"};
    answers.Language = 1;
    answers.Questions = {{"Same-named files", "Keep"}, {"Existing directory", "Install"}};
    // The written bytes must read back into answers equal to the originals, including Language and
    // both Questions.
    const std::string bytes = WriteAnswerFile(answers);
    const TAnswerFileReading reading = ReadAnswerFile(bytes);
    ASSERT_FALSE(reading.Error) << reading.Error->English;
    EXPECT_EQ(reading.Answers, answers);

    // A person's edit: other letter case, spaces, a comment.
    const TAnswerFileReading edited = ReadAnswerFile(
        "IDF-CPS-text\r\n\r\n// made by hand\r\n[answers]\r\ntype = full\r\n directory=C:\\Demo \r\n[LANGUAGE]\r\n"
        "Language=russian\r\n");
    // Section and key names match in any case, values lose their surrounding spaces, and the "//"
    // line is skipped as a comment.
    ASSERT_FALSE(edited.Error) << edited.Error->English;
    EXPECT_EQ(edited.Answers.Kind, TInstallKind::Full);
    EXPECT_EQ(edited.Answers.Directory, "C:\\Demo");
    // The word russian reads as language 0.
    EXPECT_EQ(edited.Answers.Language, 0);
    // A file without a Components key leaves no selection.
    EXPECT_FALSE(edited.Answers.Components);
}

TEST(RunSwitches, AnAnswerFileWithAnUnknownKeyOrValueIsRefused) {
    const struct {
        const char* Bytes;
        const char* English;
    } cases[] = {
        {"not an idf file",
         "The answer file cannot be read: it does not begin with the line IDF-CPS-text and an empty line"},
        {"IDF-CPS-text\r\n\r\n[Answers]\r\nDestination=C:\\Demo\r\n",
         "The answer file cannot be read: unknown key Destination in [Answers]"},
        {"IDF-CPS-text\r\n\r\n[Answer]\r\nType=Full\r\n", "The answer file cannot be read: unknown section [Answer]"},
        {"IDF-CPS-text\r\n\r\n[Answers]\r\nType=Typical\r\n",
         "The answer file cannot be read: Type=Typical (Full or Custom)"},
        {"IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=German\r\n",
         "The answer file cannot be read: Language=German (Russian or English)"},
        {"IDF-CPS-text\r\n\r\n[Answers]\r\nType=Full\r\nComponents=Core\r\n",
         "A selection of subsystems (Components) needs a custom installation"},
        {"IDF-CPS-text\r\n\r\n[Answers]\r\nDirectory=C:\\a;b\r\n",
         "The installation folder C:\\a;b (Directory) contains a semicolon, the separator of the folders in the PATH"},
    };
    // Every bad file is refused with this exact English text. The rule that a selection needs a
    // custom installation holds here too, but the message names the key Components instead of the
    // switch.
    for (const auto& c : cases) {
        const TAnswerFileReading reading = ReadAnswerFile(c.Bytes);
        ASSERT_TRUE(reading.Error) << c.English;
        EXPECT_EQ(reading.Error->English, c.English);
    }
}

TEST(RunSwitches, TheCommandLineWinsOverTheAnswerFile) {
    TRunAnswers file;
    file.Kind = TInstallKind::Custom;
    file.Components = Words{"Core"};
    file.Directory = "C:\\FromFile";
    file.ProgramGroup = "FromFile";
    file.Questions = {{"Existing directory", "Install"}};
    TRunAnswers switches;
    switches.Directory = "C:\\FromSwitch";

    // Each answer the switches set replaces the file's, and each one they leave unset comes from
    // the file. Only Directory is given on the command line, so the group, the selection and the
    // questions stay the file's.
    TRunAnswers merged = MergeAnswers(file, switches);
    EXPECT_EQ(merged.Directory, "C:\\FromSwitch");
    EXPECT_EQ(merged.ProgramGroup, "FromFile");
    EXPECT_EQ(merged.Components, Words{"Core"});
    EXPECT_EQ(merged.Questions.at("Existing directory"), "Install");

    // A full installation on the command line sets aside the file's selection.
    switches.Kind = TInstallKind::Full;
    // Switches saying Full replace the file's Custom kind and drop its Components, so no selection
    // is left.
    merged = MergeAnswers(file, switches);
    EXPECT_EQ(merged.Kind, TInstallKind::Full);
    EXPECT_FALSE(merged.Components);

    // A selection with no type given (setupcheck's --select) is a custom installation.
    TRunAnswers selection;
    selection.Components = Words{"Tools"};
    // Merging a selection with an empty file sets the kind to Custom, although neither side names
    // one.
    merged = MergeAnswers({}, selection);
    EXPECT_EQ(merged.Kind, TInstallKind::Custom);
}

}  // namespace
}  // namespace kor::test
