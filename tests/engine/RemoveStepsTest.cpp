// The removal steps under Wine, through the engine's mode procedures with every real step: the
// maintenance cycle of a small system (installation, addition, removal, uninstallation) with
// its files, uninstall file, registry, PATH and shortcuts; the rollback of a failed first
// installation; the questions about dependents of subsystems not set up; use counts after an
// addition that fails or is cancelled; cancels during a removal; and what an uninstallation
// that cannot delete everything leaves in the log. Archives and descriptions are made here;
// the scripted test library stands for a subsystem's library.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../shell/ShellTestSupport.h"
#include "EngineFixture.h"
#include "ScratchRegistry.h"
#include "ZipTestTools.h"  // from tests/archive
#include "engine/DirTools.h"
#include "engine/InstallRecord.h"
#include "engine/ModeSteps.h"
#include "engine/Steps.h"
#include "model/InstIDF.h"
#include "platform/AppWindow.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/ScopeGuard.h"
#include "shell/InstRecords.h"

namespace kor {
namespace {

using test::TScratchRegistry;

constexpr char kShellFolders[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kEnvironment[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr char kSystemPath[] = "%SystemRoot%\\system32";

struct TSubsystem {
    int Number;
    const char* Name;
    const char* Archive;
    const char* Links;
};
// The product the tests install: Base and Extra share an archive.
const TSubsystem kBase{1, "Base", "base.zip, shared.zip", "EXE\\base.exe|||Base?menu*EXE\\base.exe|||Base?desktop"};
const TSubsystem kTools{2, "Tools", "tools.zip", "EXE\\tools.exe|||Tools?menu"};
const TSubsystem kExtra{3, "Extra", "extra.zip, shared.zip", "EXE\\extra.exe|||Extra?menu"};

class Maintenance : public ::testing::Test, public test::TEngineFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(com_.Initialised());
        ASSERT_TRUE(ForceDirectories(Programs()));
        ASSERT_TRUE(ForceDirectories(Desktop()));
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs", Programs());
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop", Desktop());
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path", kSystemPath);
        Choices.ProgramGroup = "Demo";
        for (const char* name : {"base", "tools", "extra"})
            Zip(std::string(name) + ".zip", {test::Stored(std::string("EXE/") + name + ".exe", name)});
        Zip("shared.zip", {test::Stored("SYSTEM/shared.dll", "shared")});
    }

    void Zip(const std::string& name, const std::vector<test::TMemberSpec>& members) {
        test::WriteFile(*this / name, test::BuildZip(members));
    }
    // The product's description as start-up reads it: each archive made here belongs to a
    // subsystem of it, so a first installation notes the digest of every one a later addition
    // may take.
    void DescribeProduct() {
        std::string subsystems, sections;
        int number = 0;
        for (const TDirEntry& entry : ListDirectory(dir_.Path(), "*.zip")) {
            const std::string name = "Part" + std::to_string(++number);
            subsystems += name + "=" + std::to_string(number) + "\r\n";
            sections += "[" + name + "]\r\nShort name=" + name + "\r\nArchive=" + entry.Name + "\r\n";
        }
        Settings.SetupDescription = std::make_unique<TIDFTextFile>();
        ASSERT_TRUE(Settings.SetupDescription->LoadFromBytes("IDF-CPS-text\r\n\r\n[SubSystems]\r\n" + subsystems + sections));
    }
    std::string Programs() const { return *this / "Programs"; }
    std::string Desktop() const { return *this / "Desktop"; }
    std::string Installed(const std::string& name) const { return InstallDir + "\\" + name; }
    bool Exists(const std::string& name) const { return FileExists(Installed(name)); }

    // A node to process (unmarked) or a holder (marked) below the holder given.
    static TSysNode& Add(TCustomSysNode& holder, const TSubsystem& subsystem, bool marked = false) {
        auto node = std::make_unique<TSysNode>();
        node->Info.Number = subsystem.Number;
        node->Info.ShortName = subsystem.Name;
        node->Info.Archive = subsystem.Archive;
        node->Info.Links = subsystem.Links;
        node->Info.Marked = marked;
        node->Info.FullyMarked = marked;
        return *holder.AddChild(std::move(node));
    }

    // Runs the wizard's action on an engine thread with a fresh context, as the installation
    // thread would, while this thread serves its synchronised calls; the trees are emptied
    // before onBuild fills them.
    void Run(TActionMode mode, const std::function<void()>& onBuild, const std::function<void()>& onReport = {}) {
        Choices.ActionMode = mode;
        Choices.InstallTree.DeleteChildren();
        Choices.RemoveTree.DeleteChildren();
        Choices.Succeeded = false;
        Choices.Registered = ReadRegisteredInstallation();  // as the wizard reads it at its start
        if (mode == amInstall) DescribeProduct();
        onBuild();
        Context = std::make_unique<TStepContext>(Choices, Settings, Messages);
        Context->ProgramFolder = dir_.Path();  // where CopyLibrary puts the libraries
        Context->Unzipper = Unzipper.get();
        Context->Success = true;
        Context->Progress.OnReport = onReport;
        test::TWorker engine([this] {
            DispatchActionMode(*Context);
            ReportResult(*Context);
        });
        ASSERT_TRUE(engine.Wait());
    }
    void Install(std::initializer_list<TSubsystem> subsystems) {
        Run(amInstall, [&] {
            for (const TSubsystem& s : subsystems) Add(Choices.InstallTree, s);
        });
    }
    void AddSubsystems(std::initializer_list<TSubsystem> subsystems) {
        Run(amAddRemove, [&] {
            for (const TSubsystem& s : subsystems) Add(Choices.InstallTree, s);
        });
    }
    void RemoveSubsystems(TActionMode mode, std::initializer_list<TSubsystem> subsystems,
                          const std::function<void()>& onReport = {}) {
        Run(
            mode,
            [&] {
                for (const TSubsystem& s : subsystems) Add(Choices.RemoveTree, s);
            },
            onReport);
    }

    // The archive's "UsesCount" in the uninstall file; -1 without a section.
    int Uses(const std::string& archive) const {
        TIDFTextFile uninstall;
        if (!uninstall.LoadFromFile(Installed("uninst.inf"))) return -1;
        TIDFSection* section = uninstall.SectionByName(archive);
        TIDFParam* uses = section ? section->ParamByName("UsesCount") : nullptr;
        return uses ? uses->AsInteger() : -1;
    }
    static bool Recorded(const std::string& name) {
        TRegKey key;
        return key.Open(HKEY_LOCAL_MACHINE, kSubSystemsKey, KEY_READ) && key.ValueExists(name);
    }
    static bool SystemKeyExists() { return RegistryKeyExists(HKEY_LOCAL_MACHINE, kSystemKey); }
    static std::string StoredPath() { return TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path"); }
    bool Shortcut(const std::string& folder, const std::string& name) const {
        return FileExists(folder + "\\Demo\\" + name + ".lnk");
    }

    // Nothing of the system is left: files, uninstall file, registry, PATH, shortcuts.
    void ExpectNothingLeft() const {
        EXPECT_FALSE(DirectoryExists(InstallDir));
        EXPECT_FALSE(SystemKeyExists());
        EXPECT_EQ(StoredPath(), kSystemPath);
        EXPECT_FALSE(DirectoryExists(Programs() + "\\Demo"));
        EXPECT_FALSE(DirectoryExists(Desktop() + "\\Demo"));
    }

    // A file of the user's and a DATA folder of the user's with a file in it, in the directory
    // the system is installed into.
    void PutUsersOwn() const {
        ASSERT_TRUE(ForceDirectories(Installed("DATA")));
        test::WriteFile(Installed("mine.txt"), "the user's own");
        test::WriteFile(Installed("DATA\\note.txt"), "the user's data");
    }
    void ExpectUsersOwn() const {
        EXPECT_TRUE(FileExists(Installed("mine.txt")) && test::ReadFile(Installed("mine.txt")) == "the user's own");
        EXPECT_TRUE(FileExists(Installed("DATA\\note.txt")) &&
                    test::ReadFile(Installed("DATA\\note.txt")) == "the user's data");
    }

    // Copies the test library to the scratch directory (the current one) under the name.
    void CopyLibrary(const std::string& name) const {
        ASSERT_TRUE(CopyFileA(KOR_TESTLIB, (*this / name).c_str(), FALSE));
    }

    TScratchRegistry registry_;
    TApplicationWindow window_;
    TComInit com_;
    test::TSavedProcessPath processPath_;
};

TEST_F(Maintenance, TheWholeCycleLeavesNothingBehind) {
    Install({kBase, kTools});
    ASSERT_TRUE(Choices.Succeeded);
    EXPECT_TRUE(Exists("EXE\\base.exe") && Exists("EXE\\tools.exe") && Exists("SYSTEM\\shared.dll"));
    EXPECT_EQ(Uses("shared.zip"), 1);
    EXPECT_TRUE(Recorded("Base") && Recorded("Tools"));
    EXPECT_EQ(StoredPath(), Installed("USER") + ";" + Installed("SYSTEM") + ";" + kSystemPath);
    EXPECT_TRUE(Shortcut(Programs(), "Base") && Shortcut(Programs(), "Tools") && Shortcut(Desktop(), "Base"));

    AddSubsystems({kExtra});
    ASSERT_TRUE(Choices.Succeeded);
    EXPECT_TRUE(Exists("EXE\\extra.exe"));
    EXPECT_EQ(Uses("shared.zip"), 2);
    EXPECT_EQ(Uses("extra.zip"), 1);
    EXPECT_TRUE(Recorded("Extra"));
    EXPECT_TRUE(Shortcut(Programs(), "Extra"));

    RemoveSubsystems(amAddRemove, {kTools});
    ASSERT_TRUE(Choices.Succeeded);
    EXPECT_FALSE(Exists("EXE\\tools.exe"));
    EXPECT_EQ(Uses("tools.zip"), -1);
    EXPECT_EQ(Uses("shared.zip"), 2);
    EXPECT_FALSE(Recorded("Tools"));
    EXPECT_TRUE(Recorded("Base") && Recorded("Extra"));
    EXPECT_FALSE(Shortcut(Programs(), "Tools"));
    EXPECT_TRUE(Shortcut(Programs(), "Base") && Shortcut(Desktop(), "Base"));

    RemoveSubsystems(amUninstall, {kBase, kExtra});
    EXPECT_TRUE(Choices.Succeeded);
    ExpectNothingLeft();
    EXPECT_TRUE(Messages.Shown.empty());
}

// A library run that fails takes back everything the installation did before it.
TEST_F(Maintenance, AFailedLibraryRunOfAFirstInstallationRollsBackToNothing) {
    struct TCase {
        const char* Name;
        const char* Library;
        std::vector<int> Answers;
    };
    const TCase cases[] = {
        {"the library cannot be loaded", "missing.dll", {}},
        {"its Perform fails and the user aborts", "a.dll", {kIdYes}},
    };
    CopyLibrary("a.dll");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages = test::TScriptedMessages(c.Answers);
        Run(amInstall, [&] {
            Add(Choices.InstallTree, kBase);
            TSysNode& tools = Add(Choices.InstallTree, kTools);
            tools.Info.Library = c.Library;
            tools.Info.Parameter = "Perform=0";
        });
        EXPECT_FALSE(Choices.Succeeded);
        ExpectNothingLeft();
    }
}

// A directory that was there before the first installation (here with a file of the user's and
// a DATA folder of the user's) is the user's: the installation, an addition, a removal and the
// uninstallation leave those as they were; the uninstallation deletes what the installations
// recorded and the folders they made, keeps the directory and names what it kept.
TEST_F(Maintenance, AnExistingDirectoryKeepsTheUsersOwnThroughTheWholeCycle) {
    const TSubsystem deep{4, "Deep", "deep.zip", ""};
    Zip("deep.zip", {test::Stored("DEEP/sub/d.txt", "deep")});
    PutUsersOwn();

    Install({kBase, kTools});
    ASSERT_TRUE(Choices.Succeeded);
    ExpectUsersOwn();
    EXPECT_TRUE(Exists("EXE\\base.exe") && Exists("SYSTEM\\shared.dll"));
    AddSubsystems({kExtra, deep});  // the addition makes folders of its own
    ASSERT_TRUE(Choices.Succeeded);
    EXPECT_TRUE(Exists("DEEP\\sub\\d.txt"));
    RemoveSubsystems(amAddRemove, {kTools});
    ASSERT_TRUE(Choices.Succeeded);
    ExpectUsersOwn();

    RemoveSubsystems(amUninstall, {kBase, kExtra, deep});
    EXPECT_TRUE(Choices.Succeeded);
    ExpectUsersOwn();
    for (const char* name : {"EXE", "SYSTEM", "USER", "SOURCE", "SUBSYS", "DEEP"})
        EXPECT_FALSE(DirectoryExists(Installed(name))) << name;
    for (const char* name : {"uninst.inf", "uninst.idf"}) EXPECT_FALSE(Exists(name)) << name;
    EXPECT_FALSE(SystemKeyExists());
    EXPECT_EQ(StoredPath(), kSystemPath);
    EXPECT_FALSE(DirectoryExists(Programs() + "\\Demo"));
    std::vector<std::string> kept = LogLinesStarting(" kept ");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{" kept " + Installed("DATA"), " kept " + Installed("mine.txt")}));
    EXPECT_TRUE(Messages.Shown.empty());
}

// An uninstall file lost (on a FAT volume any user may delete it) does not make a directory that
// was there the installer's: the system's key says whose it is, a change writes the mark into the
// file it starts again, and the uninstallation keeps the user's own. Where the key says the
// installer made the directory it goes whole; where neither says, it stays, and the log says why.
TEST_F(Maintenance, ALostUninstallFileLeavesWhoseTheDirectoryIsToTheRegistry) {
    struct TCase {
        const char* Name;
        bool Existing;
        bool KeyForgets;  // the key's mark gone too, as in an older installation's key
        bool DirectoryGoes;
    };
    const TCase cases[] = {
        {"there before", true, false, false},
        {"made by the installer", false, false, true},
        {"made, nothing says so", false, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Existing) PutUsersOwn();
        Install({kBase});
        ASSERT_TRUE(Choices.Succeeded);
        EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kSystemKey, "ExistedBefore"), c.Existing ? "1" : "0");
        ASSERT_TRUE(DeleteAnyFile(Installed("uninst.inf")));
        AddSubsystems({kExtra});
        ASSERT_TRUE(Choices.Succeeded);
        TIDFTextFile uninstall;
        ASSERT_TRUE(uninstall.LoadFromFile(Installed("uninst.inf")));
        const std::optional<TInstallRecord> record = ReadInstallRecord(uninstall);
        EXPECT_EQ(record && record->ExistedBefore, c.Existing);
        ASSERT_TRUE(DeleteAnyFile(Installed("uninst.inf")));
        if (c.KeyForgets) {
            TRegKey key;
            ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, kSystemKey, KEY_READ | KEY_WRITE));
            RegDeleteValueA(key.Get(), "ExistedBefore");
        }

        RemoveSubsystems(amUninstall, {kBase, kExtra});

        EXPECT_EQ(DirectoryExists(InstallDir), !c.DirectoryGoes);
        if (c.Existing) ExpectUsersOwn();
        EXPECT_EQ(LogLinesStarting(" neither an uninstall file nor the registry says whose").size(),
                  c.KeyForgets ? 1u : 0u);
        ASSERT_TRUE(DeleteDirectory(InstallDir, nullptr) || !DirectoryExists(InstallDir));
    }
}

// A failed library run of a first installation into a directory that was there takes back the
// system and leaves the directory as the user had it.
TEST_F(Maintenance, AFailedFirstInstallationIntoAnExistingDirectoryLeavesItAsItWas) {
    CopyLibrary("a.dll");
    PutUsersOwn();
    Messages = test::TScriptedMessages({kIdYes});  // abort after the failed library
    Run(amInstall, [&] {
        Add(Choices.InstallTree, kBase);
        TSysNode& tools = Add(Choices.InstallTree, kTools);
        tools.Info.Library = "a.dll";
        tools.Info.Parameter = "Perform=0";
    });

    EXPECT_FALSE(Choices.Succeeded);
    ExpectUsersOwn();
    for (const char* name : {"EXE", "SYSTEM", "USER", "SOURCE", "SUBSYS"})
        EXPECT_FALSE(DirectoryExists(Installed(name))) << name;
    EXPECT_FALSE(Exists("uninst.inf"));
    EXPECT_FALSE(SystemKeyExists());
    EXPECT_EQ(StoredPath(), kSystemPath);
}

// Removing a subsystem while adding a sibling keeps the parent they share.
TEST_F(Maintenance, RemovingOneChildWhileAddingAnotherKeepsTheirParent) {
    const TSubsystem a{1, "A", "base.zip", ""}, b{2, "B", "tools.zip", ""}, c{3, "C", "extra.zip", ""};
    Run(amInstall, [&] { Add(Add(Choices.InstallTree, a), b); });
    ASSERT_TRUE(Choices.Succeeded);

    // Installed {A, A\B}, wanted {A, A\C}, as the wizard derives the two trees.
    Run(amAddRemove, [&] {
        Add(Add(Choices.InstallTree, a, true), c);
        Add(Add(Choices.RemoveTree, a, true), b);
    });

    EXPECT_TRUE(Choices.Succeeded);
    EXPECT_TRUE(Recorded("A") && Recorded("C"));
    EXPECT_FALSE(Recorded("B"));
    EXPECT_TRUE(Exists("EXE\\base.exe") && Exists("EXE\\extra.exe"));
    EXPECT_FALSE(Exists("EXE\\tools.exe"));
    EXPECT_EQ(Uses("base.zip"), 1);
}

// A subsystem whose library fails leaves its dependents in question; each set-up dependent is
// asked about, and a dependent removed brings its own dependents into question.
TEST_F(Maintenance, TheDependentsOfASubsystemNotSetUpAreRemovedWhenTheUserSaysSo) {
    // The failed subsystem's files are deleted, so it must get no shortcut either.
    const TSubsystem failed{1, "Failed", "base.zip", "EXE\\base.exe|||Failed?menu"};
    const TSubsystem user{2, "User", "tools.zip", "EXE\\tools.exe|||User?menu"};
    const TSubsystem other{3, "Other", "extra.zip", ""};
    const TSubsystem second{4, "Second", "shared.zip", "SYSTEM\\shared.dll|||Second?desktop"};
    struct TCase {
        const char* Name;
        std::vector<int> Answers;  // after "go on?" for the failed library
        std::vector<std::string> Asked;
        std::vector<std::string> Kept;
    };
    const TCase cases[] = {
        {"no to both", {kIdNo, kIdNo}, {"User", "Other"}, {"User", "Other", "Second"}},
        {"yes to the first, then its dependent", {kIdYes, kIdNo, kIdYes}, {"User", "Other", "Second"}, {"Other"}},
        {"yes to the last", {kIdNo, kIdYes}, {"User", "Other"}, {"User", "Second"}},
    };
    CopyLibrary("a.dll");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> answers{kIdNo};  // do not abort after the failed library
        answers.insert(answers.end(), c.Answers.begin(), c.Answers.end());
        Messages = test::TScriptedMessages(answers);
        Run(amInstall, [&] {
            TSysNode& f = Add(Choices.InstallTree, failed);
            f.Info.Library = "a.dll";
            f.Info.Parameter = "Perform=0";
            f.Info.Dependents = "2,3";
            Add(Choices.InstallTree, user).Info.Dependents = "4";
            Add(Choices.InstallTree, other);
            Add(Choices.InstallTree, second);
        });

        std::vector<std::string> asked;
        for (const TMessageRequest& shown : Messages.Shown)
            if (shown.Flags == 0x2024u && shown.Text.rfind("Subsystem ", 0) == 0)
                asked.push_back(shown.Text.substr(10, shown.Text.find("\r\n") - 10));
        EXPECT_EQ(asked, c.Asked);
        EXPECT_FALSE(Recorded("Failed"));
        EXPECT_FALSE(Exists("EXE\\base.exe"));
        EXPECT_FALSE(Shortcut(Programs(), "Failed"));
        const std::pair<const TSubsystem*, const char*> files[] = {
            {&user, "EXE\\tools.exe"}, {&other, "EXE\\extra.exe"}, {&second, "SYSTEM\\shared.dll"}};
        for (const auto& [subsystem, file] : files) {
            const bool kept = std::find(c.Kept.begin(), c.Kept.end(), subsystem->Name) != c.Kept.end();
            EXPECT_EQ(Recorded(subsystem->Name), kept) << subsystem->Name;
            EXPECT_EQ(Exists(file), kept) << subsystem->Name;
        }
        const bool userKept = std::find(c.Kept.begin(), c.Kept.end(), "User") != c.Kept.end();
        const bool secondKept = std::find(c.Kept.begin(), c.Kept.end(), "Second") != c.Kept.end();
        EXPECT_EQ(Shortcut(Programs(), "User"), userKept);
        EXPECT_EQ(Shortcut(Desktop(), "Second"), secondKept);

        RemoveSubsystems(amUninstall, {});
        ExpectNothingLeft();
    }
}

// An addition and removal run drives the library of a removed subsystem once, whether the
// removal succeeds or the user aborts it: the removal is not tried a second time after the
// addition, and the user is not asked twice.
TEST_F(Maintenance, AnAdditionAndRemovalDrivesTheRemovedSubsystemsLibraryOnce) {
    struct TCase {
        const char* Name;
        const char* Parameter;
        std::vector<int> Answers;
        bool Removed;
    };
    const TCase cases[] = {
        {"removed", "", {}, true},
        {"its Perform fails and the user aborts", "Perform=0", {kIdYes}, false},
    };
    CopyLibrary("a.dll");
    const std::string record = *this / "calls.txt";
    ASSERT_TRUE(SetEnvironmentVariableA("KOR_TESTLIB_RECORD", record.c_str()));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Install({kBase, kTools});
        ASSERT_TRUE(Choices.Succeeded);
        DeleteFileA(record.c_str());
        Messages = test::TScriptedMessages(c.Answers);
        Run(amAddRemove, [&] {
            Add(Choices.InstallTree, kExtra);
            TSysNode& tools = Add(Choices.RemoveTree, kTools);
            tools.Info.Library = "a.dll";
            tools.Info.Parameter = c.Parameter;
        });

        const std::string calls = test::ReadFile(record);
        auto count = [&calls](const std::string& line) {
            int n = 0;
            for (std::size_t at = calls.find(line); at != std::string::npos; at = calls.find(line, at + 1)) ++n;
            return n;
        };
        const int asked = count("a.dll AskQuestions()"), performed = count("a.dll Perform()");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(performed, 1);
        EXPECT_EQ(Messages.Shown.size(), c.Answers.size());
        EXPECT_EQ(Choices.Succeeded, c.Removed);
        EXPECT_TRUE(Recorded("Extra"));
        EXPECT_NE(Recorded("Tools"), c.Removed);
        EXPECT_NE(Exists("EXE\\tools.exe"), c.Removed);

        if (c.Removed)
            RemoveSubsystems(amUninstall, {kBase, kExtra});
        else
            RemoveSubsystems(amUninstall, {kBase, kTools, kExtra});
        ExpectNothingLeft();
    }
    SetEnvironmentVariableA("KOR_TESTLIB_RECORD", nullptr);
}

// The mode procedures hand a library the run's settings, installing and uninstalling: whether
// anybody is at the screen, and a questions level the kit knows although an uninstallation
// passes no type page (the wizard leaves its level at 0 then).
TEST_F(Maintenance, LibrariesLearnWhetherAnybodyIsAtTheScreen) {
    CopyLibrary("a.dll");
    const std::string record = *this / "calls.txt";
    ASSERT_TRUE(SetEnvironmentVariableA("KOR_TESTLIB_RECORD", record.c_str()));
    const TScopeGuard unset([] { SetEnvironmentVariableA("KOR_TESTLIB_RECORD", nullptr); });
    auto withLibrary = [](TSysNode& node) { node.Info.Library = "a.dll"; };
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "unattended" : "attended");
        Settings.Unattended = unattended;
        DeleteFileA(record.c_str());
        Choices.InstallLevel = 2;
        Run(amInstall, [&] {
            Add(Choices.InstallTree, kBase);
            withLibrary(Add(Choices.InstallTree, kTools));
        });
        ASSERT_TRUE(Choices.Succeeded);
        Choices.InstallLevel = 0;
        Run(amUninstall, [&] {
            Add(Choices.RemoveTree, kBase);
            withLibrary(Add(Choices.RemoveTree, kTools));
        });
        EXPECT_TRUE(Choices.Succeeded);
        ExpectNothingLeft();

        std::vector<std::string> settings;
        const std::string calls = test::ReadFile(record);
        for (std::size_t start = 0, end; (end = calls.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = calls.substr(start, end - start);
            for (const char* call : {"SetIUGRegim(", "SetQuestionsLevel(", "SetUnattended(", "AskQuestions("})
                if (line.find(call) != std::string::npos) settings.push_back(line);
        }
        const std::string told = std::string("a.dll SetUnattended(") + (unattended ? "1" : "0") + ")";
        EXPECT_EQ(settings, (std::vector<std::string>{"a.dll SetIUGRegim(1)", "a.dll SetQuestionsLevel(2)", told,
                                                      "a.dll AskQuestions()", "a.dll SetIUGRegim(2)",
                                                      "a.dll SetQuestionsLevel(1)", told, "a.dll AskQuestions()"}));
    }
}

// An addition that ends without recording its subsystem gives its uses back: the shared
// archive's count matches the subsystems installed, and after the subsystem is added for real
// its removal deletes its files.
TEST_F(Maintenance, AnAdditionThatFailsOrIsCancelledLeavesTheCountsTrue) {
    CopyLibrary("a.dll");
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "failed");
        Install({kBase});
        ASSERT_TRUE(Choices.Succeeded);
        Messages = test::TScriptedMessages({kIdYes});  // abort after the failed library
        Run(
            amAddRemove,
            [&] {
                TSysNode& extra = Add(Choices.InstallTree, kExtra);
                extra.Info.Library = "a.dll";
                extra.Info.Parameter = "Perform=0";
            },
            [this, cancelled] {
                if (cancelled && Context->Progress.Snapshot().ProgressText == "loading of libraries")
                    Context->Progress.Terminate();
            });
        EXPECT_FALSE(Choices.Succeeded);
        EXPECT_FALSE(Recorded("Extra"));
        EXPECT_EQ(Uses("shared.zip"), 1);
        EXPECT_EQ(Uses("extra.zip"), -1);
        EXPECT_FALSE(Exists("EXE\\extra.exe"));

        AddSubsystems({kExtra});
        ASSERT_TRUE(Choices.Succeeded);
        EXPECT_EQ(Uses("shared.zip"), 2);
        RemoveSubsystems(amAddRemove, {kExtra});
        EXPECT_FALSE(Exists("EXE\\extra.exe"));
        EXPECT_EQ(Uses("shared.zip"), 1);
        EXPECT_TRUE(Exists("SYSTEM\\shared.dll"));

        RemoveSubsystems(amUninstall, {kBase});
        ExpectNothingLeft();
    }
}

// Whichever report of a removal the user cancels at, an uninstallation afterwards removes
// everything that is left.
TEST_F(Maintenance, ACancelAnywhereInARemovalLeavesAStateTheUninstallationCleansUp) {
    for (int cancelAt = 1;; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        Install({kBase, kTools});
        ASSERT_TRUE(Choices.Succeeded);
        int reports = 0;
        RemoveSubsystems(amAddRemove, {kTools}, [this, &reports, cancelAt] {
            if (++reports == cancelAt) Context->Progress.Terminate();
        });
        const bool reached = reports >= cancelAt;

        Run(amUninstall, [&] {
            for (const TSubsystem& s : {kBase, kTools})
                if (Recorded(s.Name)) Add(Choices.RemoveTree, s);
        });
        EXPECT_TRUE(Choices.Succeeded);
        ExpectNothingLeft();
        if (!reached || HasFailure()) break;  // the removal ran to its end without the cancel
    }
}

// A file that cannot be deleted stops nothing: the rest goes, and the log names what is left.
TEST_F(Maintenance, UninstallationLogsWhatItCouldNotDelete) {
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "Path", InstallDir);
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "ExistedBefore", "0");  // made by the installer
    for (const char* name : {"a\\busy", "a\\zz1", "a\\zz2", "b\\free", "z.txt"}) {
        ASSERT_TRUE(ForceDirectories(Installed(name).substr(0, Installed(name).rfind('\\'))));
        test::WriteFile(Installed(name), name);
    }
    TFileHandle busy(
        CreateFileA(Installed("a\\busy").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(busy.IsValid());

    EXPECT_TRUE(DeleteInstallDir(*Context));
    busy.Reset();

    EXPECT_TRUE(Exists("a\\busy"));
    for (const char* name : {"a\\zz1", "a\\zz2", "b\\free", "z.txt"}) EXPECT_FALSE(Exists(name)) << name;
    EXPECT_FALSE(DirectoryExists(Installed("b")));
    EXPECT_EQ(LogLinesStarting(" not deleted "),
              (std::vector<std::string>{" not deleted " + Installed("a\\busy"), " not deleted " + Installed("a"),
                                        " not deleted " + InstallDir}));
    EXPECT_EQ(Context->Progress.Snapshot().Position, 100);
}

// An uninstall file that is there but cannot be read tells nothing of whose the directory is:
// nothing is deleted, and the log says why.
TEST_F(Maintenance, UninstallationDeletesNothingWhenTheUninstallFileCannotBeRead) {
    TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "Path", InstallDir);
    PutUsersOwn();
    test::WriteFile(Installed("uninst.inf"), "not an uninstall file");

    EXPECT_TRUE(DeleteInstallDir(*Context));

    ExpectUsersOwn();
    EXPECT_TRUE(Exists("uninst.inf"));
    EXPECT_EQ(LogLinesStarting(" the uninstall file of \"" + InstallDir + "\" cannot be read").size(), 1u);
    EXPECT_EQ(Context->Progress.Snapshot().Position, 100);
}

// The recorded path is deleted with everything below it, so a path that is not a directory of
// the system's own is refused: a drive's root, nothing, or a name relative to whatever the
// current directory is (here a scratch directory holding a file that must survive).
TEST_F(Maintenance, UninstallationDeletesNoRootAndNoRelativeDirectory) {
    const std::string bystander = InstallDir + "\\bystander\\keep.txt";
    ASSERT_TRUE(ForceDirectories(InstallDir + "\\bystander"));
    test::WriteFile(bystander, "keep");
    char previous[MAX_PATH] = {};
    ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(InstallDir.c_str()));
    for (const char* recorded : {"Q:\\", "Q:", "", "bystander", "."}) {
        SCOPED_TRACE(recorded);
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "Path", recorded);
        EXPECT_TRUE(DeleteInstallDir(*Context));
        EXPECT_TRUE(FileExists(bystander));
        EXPECT_EQ(LogLinesStarting(" directory \"" + std::string(recorded) + "\" is not the system's own").size(), 1u);
    }
    SetCurrentDirectoryA(previous);
}

// A user's profile (here a scratch folder the environment names) recorded as the installation
// directory, however spelled, is never deleted: the guard compares what the spelling resolves to.
TEST_F(Maintenance, UninstallationDeletesNoProfileHoweverSpelled) {
    const std::string profile = dir_ / "Profile";
    const std::string kept = profile + "\\Documents\\keep.txt";
    ASSERT_TRUE(ForceDirectories(profile + "\\Documents"));
    test::WriteFile(kept, "keep");
    char previous[MAX_PATH] = {};
    GetEnvironmentVariableA("USERPROFILE", previous, MAX_PATH);
    SetEnvironmentVariableA("USERPROFILE", profile.c_str());
    char shortName[MAX_PATH] = {};
    GetShortPathNameA(profile.c_str(), shortName, MAX_PATH);
    for (const std::string& recorded : {profile, profile + "\\.", profile + ". ", profile + "\\Documents\\..",
                                        "\\\\?\\" + profile, std::string(shortName)}) {
        SCOPED_TRACE(recorded);
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, "Software\\Korvelane", "Path", recorded);
        EXPECT_TRUE(DeleteInstallDir(*Context));
        EXPECT_EQ(test::ReadFile(kept), "keep");
        EXPECT_EQ(LogLinesStarting(" directory \"" + recorded + "\" is not the system's own").size(), 1u);
    }
    SetEnvironmentVariableA("USERPROFILE", previous);
}

}  // namespace
}  // namespace kor
