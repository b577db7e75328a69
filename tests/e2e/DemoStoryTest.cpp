// The real setup.exe on the demo product, driven from outside as a person would, and what
// Windows holds afterwards: a full installation, a custom one with a change of its subsystems
// and the uninstallation, a cancel in the middle of the copying, the program told to end in
// the middle of it, an uninstallation from the wizard; in English and in Russian.
// These runs write to HKLM, the program menus and the machine's PATH: ctest gives this program
// a Wine prefix of its own and runs its tests one at a time (tests/e2e/CMakeLists.txt).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "DemoStory.h"
#include "TestSupport.h"
#include "archive/ZipTestTools.h"

namespace kor {
namespace {

using namespace story;

const TSystemPlaces kDemo{"C:\\Korvelane Demo", "Korvelane Demo", "Korvelane Demo"};

std::set<std::string> Keys(const std::map<std::string, unsigned long long>& files) {
    std::set<std::string> keys;
    for (const auto& file : files) keys.insert(file.first);
    return keys;
}

std::vector<std::string> Texts(const TRunResult& run) {
    std::vector<std::string> texts;
    for (const TBox& box : run.Boxes) texts.push_back(box.Text);
    return texts;
}

class DemoProduct : public testing::Test {
protected:
    void SetUp() override {
        Clean(kDemo);
        CreateDirectoryA(Temp().c_str(), nullptr);
        CreateDirectoryA(Work().c_str(), nullptr);
    }
    void TearDown() override { Clean(kDemo); }

    // A copy of the demo product as the build assembled it, in the language given.
    void CopyProduct(bool english) { ASSERT_EQ(CopyDemoProduct(KOR_DEMO_DIR, Work(), english), ""); }

    TRunResult Run(const TRunPlan& plan, const std::string& command = "") {
        TRunResult run = Perform(plan, command, Work(), Temp(), {});
        EXPECT_EQ(run.Failure, "") << LogTail();
        // Whoever started the run learns how it ended: a run stopped on the way says so.
        const bool stopped = !run.Boxes.empty() && (run.Boxes.back().Text == "Установка была прервана" ||
                                                    run.Boxes.back().Text == "Installation was interrupted");
        EXPECT_EQ(run.ExitCode, stopped ? 1602u : 0u);
        return run;
    }

    std::string Temp() const { return dir_ / "temp"; }
    std::string Work() const { return dir_ / "work"; }
    std::string LogTail() const { return "the log ends:\n" + LastLines(Temp() + "\\korinst.log", 30); }

    test::TScratchDir dir_;
};

std::string Payload(const std::string& archive, const std::string& file) {
    std::string path = std::string(KOR_DEMO_PAYLOAD) + "/" + archive + "/" + file;
    std::replace(path.begin(), path.end(), '\\', '/');
    return test::ReadFile(WinePath(path));
}

// Every archive of the demo product, the subsystem records and the files a full installation
// leaves (besides the installer's own files).
const std::map<std::string, int> kFullUses = {{"core.zip", 1},      {"common.zip", 2},  {"viewer.zip", 1},
                                              {"samples.zip", 1},   {"tools.zip", 1},   {"manual-en.zip", 1},
                                              {"manual-ru.zip", 1}, {"runtime.zip", 1}, {"extras.zip", 1}};
const std::set<std::string> kFullSubsystems = {
    "Core", "Viewer", "Samples", "Tools", "Tool help", "Manual (English)", "Manual (Russian)", "Runtime", "Extras"};
const std::set<std::string> kFullFiles = {"DATA\\doc\\manual-en.txt",
                                          "DATA\\doc\\manual-ru.txt",
                                          "DATA\\korcore.cfg",
                                          "DATA\\readme.txt",
                                          "DATA\\samples\\measurements.csv",
                                          "DATA\\samples\\sample1.dat",
                                          "DATA\\samples\\sample2.dat",
                                          "DATA\\samples\\sample3.dat",
                                          "EXE\\demoask.dll",
                                          "EXE\\demoprog.dll",
                                          "EXE\\demotool.cmd",
                                          "EXE\\demotool.txt",
                                          "EXE\\setup.exe",
                                          "EXE\\setup.idf",
                                          "EXE\\viewer.txt",
                                          "SYSTEM\\common.dat",
                                          "SYSTEM\\demoask.dll",
                                          "SYSTEM\\runtime-tables.dat",
                                          "SYSTEM\\runtime.dat",
                                          "USER\\extras.txt",
                                          "tools-setup.txt",
                                          "uninst.idf",
                                          "uninst.inf",
                                          "viewer.cfg"};

std::set<std::string> Subsystems(const TMachine& machine) {
    std::set<std::string> names;
    for (const auto& [name, value] : machine.Registry)
        if (name.rfind("SubSystems\\", 0) == 0 && value == "Installed") names.insert(name.substr(11));
    return names;
}

std::set<std::string> LinkNames(const TMachine& machine) {
    std::set<std::string> names;
    for (const std::string& link : machine.Shortcuts) names.insert(link.substr(link.rfind('\\') + 1));
    return names;
}

TEST_F(DemoProduct, AFullInstallationLeavesTheWholeSystemRegistered) {
    if (!OnItsUsersCodePage(true)) GTEST_SKIP() << "English runs under code page 1252";
    CopyProduct(true);
    TRunResult run = Run({TRunKind::Full, {}, kDemo.SystemName, true});
    EXPECT_EQ(Texts(run),
              (std::vector<std::string>{"Should the viewer start with the sample data?", "Installation is completed"}))
        << LogTail();
    const TMachine machine = Inspect(kDemo);

    EXPECT_EQ(Keys(machine.Files), kFullFiles);
    EXPECT_EQ(test::ReadFile(kDemo.InstallDir + "\\DATA\\readme.txt"), Payload("core", "DATA/readme.txt"));
    EXPECT_EQ(test::ReadFile(kDemo.InstallDir + "\\SYSTEM\\common.dat"), Payload("common", "SYSTEM/common.dat"));
    EXPECT_EQ(test::ReadFile(kDemo.InstallDir + "\\viewer.cfg"), "[Viewer]\r\nstart=samples\r\n");

    const TUninstInf inf = ParseUninstInf(machine.UninstInf);
    EXPECT_EQ(inf.Uses, kFullUses);
    EXPECT_EQ(inf.Files.at("common.zip"), std::set<std::string>{"C:\\Korvelane Demo\\SYSTEM\\common.dat"});

    EXPECT_EQ(Subsystems(machine), kFullSubsystems);
    EXPECT_EQ(machine.Registry.at("Path"), kDemo.InstallDir);
    EXPECT_EQ(machine.Registry.at("Program Group"), kDemo.ProgramGroup);
    EXPECT_EQ(machine.Registry.at("Demo\\Imported"), "yes");  // the product's registry file
    EXPECT_EQ(machine.UninstallEntry.at("DisplayName"), kDemo.SystemName);
    EXPECT_NE(machine.UninstallEntry.at("UnInstallString").find("C:\\Korvelane Demo\\uninst.idf"), std::string::npos);
    EXPECT_EQ(machine.PathEntries,
              (std::vector<std::string>{"C:\\Korvelane Demo\\USER", "C:\\Korvelane Demo\\SYSTEM"}));
    // The menu links, and the viewer's desktop link (in a folder of the group's name).
    EXPECT_EQ(LinkNames(machine), (std::set<std::string>{"Demo tool.lnk", "Demo viewer.lnk", "Manual (English).lnk",
                                                         "Manual (Russian).lnk", "Read me.lnk"}));
    EXPECT_EQ(machine.Shortcuts.size(), 6u);
}

// Russian throughout: a custom installation without the samples and the extras, then the
// samples added and the tools removed, then the uninstallation from the list of installed
// programs, which leaves nothing, not even its entry in that list.
TEST_F(DemoProduct, ACustomInstallationChangedAndUninstalledLeavesNothing) {
    if (!OnItsUsersCodePage(false)) GTEST_SKIP() << "Russian runs under code page 1251";
    CopyProduct(false);
    TRunResult custom = Run({TRunKind::Custom, {"Samples", "Extras"}, kDemo.SystemName, false});
    ASSERT_FALSE(custom.Boxes.empty());
    EXPECT_EQ(custom.Boxes.front().Text, "Запускать просмотрщик с примерами данных?");  // the library's own
    EXPECT_EQ(custom.Boxes.back().Text, "Инсталляция завершена") << LogTail();
    TMachine machine = Inspect(kDemo);
    std::set<std::string> subsystems = kFullSubsystems;
    subsystems.erase("Samples");
    subsystems.erase("Extras");
    EXPECT_EQ(Subsystems(machine), subsystems);
    EXPECT_EQ(machine.Files.count("DATA\\samples\\sample1.dat"), 0u);
    EXPECT_EQ(machine.Files.count("USER\\extras.txt"), 0u);
    EXPECT_EQ(ParseUninstInf(machine.UninstInf).Uses.count("samples.zip"), 0u);

    const std::string sizeInstalled = machine.UninstallEntry.at("EstimatedSize");
    TRunResult change = Run({TRunKind::Change, {"Samples", "Tools"}, kDemo.SystemName, false});
    ASSERT_FALSE(change.Boxes.empty());
    EXPECT_EQ(change.Boxes.back().Text, "Добавление/удаление подсистем завершено") << LogTail();
    machine = Inspect(kDemo);
    subsystems.insert("Samples");
    subsystems.erase("Tools");
    subsystems.erase("Tool help");
    EXPECT_EQ(Subsystems(machine), subsystems);
    EXPECT_EQ(machine.Files.count("DATA\\samples\\sample1.dat"), 1u);
    EXPECT_EQ(machine.Files.count("EXE\\demotool.cmd"), 0u);
    const TUninstInf inf = ParseUninstInf(machine.UninstInf);
    EXPECT_EQ(inf.Uses.count("samples.zip"), 1u);
    EXPECT_EQ(inf.Uses.count("tools.zip"), 0u);
    EXPECT_EQ(inf.Uses.at("common.zip"), 2);
    EXPECT_EQ(LinkNames(machine).count("Demo tool.lnk"), 0u);
    // The list of installed programs gives the size the change left.
    EXPECT_NE(machine.UninstallEntry.at("EstimatedSize"), sizeInstalled);

    // As the Windows list of installed programs removes it: through the uninstaller the entry names.
    const std::string command = UninstallCommand(kDemo.SystemName);
    ASSERT_NE(command, "");
    TRunResult uninstall = Run({TRunKind::Uninstall, {}, kDemo.SystemName, false}, command);
    ASSERT_FALSE(uninstall.Boxes.empty());
    EXPECT_EQ(uninstall.Boxes.back().Text, "Деинсталляция завершена") << LogTail();
    machine = Inspect(kDemo);
    EXPECT_EQ(Describe(machine), Describe(TMachine{})) << LogTail();
}

// A product whose copying is interrupted: one subsystem, one archive of many small files, the
// installer and the uninstaller beside it, in Russian. The installer is the tests' own, which
// holds the copying half-way while the driver cancels or interrupts it (HeldSetupMain.cpp).
constexpr int kBigFiles = 100;

class BigProduct : public DemoProduct {
protected:
    void SetUp() override {
        DemoProduct::SetUp();
        std::vector<test::TMemberSpec> members;
        for (int i = 0; i < kBigFiles; ++i)
            members.push_back(test::Stored("DATA/part" + std::to_string(i) + ".dat", std::string(1024, 'k')));
        test::BuildZipFile(Work() + "\\big.zip", members);
        test::WriteFile(Work() + "\\setup.idf",
                        "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=Russian\r\n[Params]\r\nSystem name=Cancel "
                        "Demo\r\nSystem path=" +
                            places_.InstallDir +
                            "\r\nProgram Group=Cancel Group\r\n[SubSystems]\r\nBig=1\r\n"
                            "[Big]\r\nShort name=Big\r\nArchive=big.zip\r\nMenuLink1=DATA\\part0.dat|||Big|Big "
                            "data\r\n");
        test::WriteFile(Work() + "\\licence.txt", "Licence\r\n");
        CopyFileA(WinePath(KOR_HELD_SETUP_EXE).c_str(), (Work() + "\\setup.exe").c_str(), FALSE);
        CopyFileA((WinePath(KOR_DEMO_DIR) + "\\zidaveru.exe").c_str(), (Work() + "\\zidaveru.exe").c_str(), FALSE);
        Clean(places_);
    }
    void TearDown() override {
        Clean(places_);
        DemoProduct::TearDown();
    }

    const TSystemPlaces places_{dir_ / "target", "Cancel Group", "Cancel Demo"};
};

const std::string kCancelQuestion =
    "Установка не закончена.\r\nСистема будет установлена некорректно.\r\n\r\nПрервать установку?";

TEST_F(BigProduct, CancelDuringTheCopyingRegistersNothing) {
    if (!OnItsUsersCodePage(false)) GTEST_SKIP() << "Russian runs under code page 1251";
    TRunResult run = Run({TRunKind::CancelCopying, {}, places_.SystemName, false});
    EXPECT_EQ(Texts(run), (std::vector<std::string>{kCancelQuestion, "Установка была прервана"})) << LogTail();
    const std::string log = test::ReadFile(Temp() + "\\korinst.log");
    EXPECT_NE(log.find(" cancel archive operation\r\n"), std::string::npos) << LogTail();
    TMachine machine = Inspect(places_);
    EXPECT_TRUE(machine.Registry.empty()) << Describe(machine);
    EXPECT_TRUE(machine.UninstallEntry.empty());
    EXPECT_TRUE(machine.PathEntries.empty());
    EXPECT_TRUE(machine.Shortcuts.empty());
}

// The program told to end during the copying, as a task list's End task or a tool that closes
// windows tells it (one window, or every top-level window of the process, the hidden ones too),
// or asked whether the Windows session may end. The run ends as a cancel (Yes to the Cancel
// question the request brings up, asked once) or completes (No to it, or a request that only
// hides a window or ends the message loop, or the session's end refused). A cancel leaves
// nothing; a completed run recorded every file it extracted and registered itself, and the
// uninstallation afterwards leaves nothing.
struct TInterruptCase {
    const char* Name;
    TInterrupt Interrupt;
    bool StopWhenAsked;
    std::vector<std::string> Boxes;
};

class InterruptedCopying : public BigProduct, public testing::WithParamInterface<TInterruptCase> {};

TEST_P(InterruptedCopying, LosesNothing) {
    if (!OnItsUsersCodePage(false)) GTEST_SKIP() << "Russian runs under code page 1251";
    const TInterruptCase& c = GetParam();
    TRunResult run = Run({TRunKind::Full, {}, places_.SystemName, false, c.Interrupt, c.StopWhenAsked});
    EXPECT_EQ(Texts(run), c.Boxes) << LogTail();
    EXPECT_EQ(run.SessionEndRefused, c.Interrupt == TInterrupt::EndSession);
    TMachine machine = Inspect(places_);
    if (run.Boxes.empty() || run.Boxes.back().Text != "Инсталляция завершена") {
        // Ended as a cancel: it took back all it did, as the Cancel button's does.
        EXPECT_EQ(Describe(machine), Describe(TMachine{})) << LogTail();
        return;
    }
    EXPECT_EQ(ParseUninstInf(machine.UninstInf).Files["big.zip"].size(), static_cast<std::size_t>(kBigFiles));
    EXPECT_EQ(machine.Registry.at("SubSystems\\Big"), "Installed");
    const std::string command = UninstallCommand(places_.SystemName);
    ASSERT_NE(command, "") << Describe(machine);
    TRunResult uninstall = Run({TRunKind::Uninstall, {}, places_.SystemName, false}, command);
    ASSERT_FALSE(uninstall.Boxes.empty());
    EXPECT_EQ(uninstall.Boxes.back().Text, "Деинсталляция завершена") << LogTail();
    machine = Inspect(places_);
    EXPECT_EQ(Describe(machine), Describe(TMachine{})) << LogTail();
}

// Test names and ctest's list show the case's name.
void PrintTo(const TInterruptCase& c, std::ostream* out) { *out << c.Name; }

INSTANTIATE_TEST_SUITE_P(
    EachWindow, InterruptedCopying,
    testing::Values(
        TInterruptCase{
            "BackdropClosedAndStopped", TInterrupt::CloseBackdrop, true, {kCancelQuestion, "Установка была прервана"}},
        TInterruptCase{
            "WizardClosedAndGoneOn", TInterrupt::CloseWizard, false, {kCancelQuestion, "Инсталляция завершена"}},
        TInterruptCase{"ProgressWindowClosed", TInterrupt::CloseProgress, true, {"Инсталляция завершена"}},
        TInterruptCase{"EveryWindowClosedAndStopped",
                       TInterrupt::CloseEveryWindow,
                       true,
                       {kCancelQuestion, "Установка была прервана"}},
        TInterruptCase{"EveryWindowClosedAndGoneOn",
                       TInterrupt::CloseEveryWindow,
                       false,
                       {kCancelQuestion, "Инсталляция завершена"}},
        TInterruptCase{"LoopQuit", TInterrupt::QuitLoop, true, {"Инсталляция завершена"}},
        TInterruptCase{"SessionEndAsked", TInterrupt::EndSession, true, {"Инсталляция завершена"}}),
    [](const testing::TestParamInfo<TInterruptCase>& info) { return std::string(info.param.Name); });

// A run nobody watches has no backdrop to refuse the end of the Windows session: asked while its
// copying is held, the program says no all the same, and the installation completes.
TEST_F(BigProduct, AnUnattendedRunRefusesTheEndOfTheSessionAndCompletes) {
    if (!OnItsUsersCodePage(false)) GTEST_SKIP() << "Russian runs under code page 1251";
    bool refused = false;
    const TSilentRun run = RunSilently("\"" + Work() + "\\setup.exe\" /VERYSILENT", Work(), Temp(),
                                       [&refused](DWORD processId) { refused = SessionEndRefused(processId); });
    EXPECT_EQ(run.Failure, "") << LogTail();
    EXPECT_TRUE(run.Windows.empty());
    EXPECT_TRUE(refused) << LogTail();
    EXPECT_EQ(run.ExitCode, 0u) << LogTail();
    const TMachine machine = Inspect(places_);
    EXPECT_EQ(ParseUninstInf(machine.UninstInf).Files["big.zip"].size(), static_cast<std::size_t>(kBigFiles));
    EXPECT_EQ(machine.Registry.at("SubSystems\\Big"), "Installed") << Describe(machine);
}

// An uninstallation started in the wizard, not through the uninstaller, takes the system's entry
// out of the list of installed programs as well: it would name a deleted uninst.idf.
TEST_F(DemoProduct, AnUninstallationFromTheWizardTakesTheEntryAway) {
    if (!OnItsUsersCodePage(false)) GTEST_SKIP() << "Russian runs under code page 1251";
    const TSystemPlaces places{dir_ / "target", "Small Group", "Small Demo"};
    test::BuildZipFile(Work() + "\\small.zip", {test::Stored("DATA/small.dat", "small")});
    test::WriteFile(Work() + "\\setup.idf",
                    "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=Russian\r\n[Params]\r\nSystem name=Small "
                    "Demo\r\nSystem path=" +
                        places.InstallDir +
                        "\r\nProgram Group=Small Group\r\n[SubSystems]\r\nSmall=1\r\n"
                        "[Small]\r\nShort name=Small\r\nArchive=small.zip\r\n");
    test::WriteFile(Work() + "\\licence.txt", "Licence\r\n");
    CopyFileA((WinePath(KOR_DEMO_DIR) + "\\setup.exe").c_str(), (Work() + "\\setup.exe").c_str(), FALSE);
    Clean(places);
    Run({TRunKind::Full, {}, places.SystemName, false});
    ASSERT_FALSE(Inspect(places).UninstallEntry.empty()) << LogTail();

    TRunResult uninstall = Run({TRunKind::Uninstall, {}, places.SystemName, false});
    ASSERT_FALSE(uninstall.Boxes.empty());
    EXPECT_EQ(uninstall.Boxes.back().Text, "Деинсталляция завершена") << LogTail();
    const TMachine machine = Inspect(places);
    EXPECT_TRUE(machine.UninstallEntry.empty()) << Describe(machine);
    EXPECT_TRUE(machine.Registry.empty()) << Describe(machine);
    Clean(places);
}

}  // namespace
}  // namespace kor
