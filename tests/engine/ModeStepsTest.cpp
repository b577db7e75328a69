// Tests of the mode procedures against scripted steps: the order in which a first
// installation, its second half and an addition call their steps, where each stops, the
// framing of the libraries' run with its follow-ups, and the outcome reported per mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "StepDoubles.h"
#include "engine/ModeSteps.h"
#include "model/WorkTrees.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/Sha256.h"
#include "model/InstIDF.h"
#include "model/UninstallRecord.h"
#include "ZipTestTools.h"  // from tests/archive

namespace kor {
namespace {

using TCalls = std::vector<std::string>;

class ModeSteps : public ::testing::Test, public test::TEngineFixture {
protected:
    ModeSteps() { test::ResetSteps(); }
    ~ModeSteps() override { test::ResetSteps(); }
};

TEST_F(ModeSteps, AFirstInstallationRunsItsStepsInOrderAndStopsAtTheFirstFailure) {
    struct TCase {
        const char* Name;
        bool TypeCheck;
        std::map<std::string, bool> Results;
        std::uint32_t Platform;
        TLibraryRunResult Libraries;
        TCalls Calls;
        bool Succeeded;
        bool OutLine;
    };
    const std::string dir = InstallDir;
    const TCase cases[] = {
        {"NT family",
         true,
         {},
         2,
         {true, false},
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "RunLibraries 1", "REGISTERCOMP",
          "MAKEPRGGRPHOLDER", "UNINSTALLCOPY"},
         true,
         true},
        {"9x family",
         true,
         {},
         1,
         {true, false},
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "MAKESAVEINT", "RebootMessage"},
         false,
         true},
        {"9x family, state not saved",
         true,
         {{"MAKESAVEINT", false}},
         1,
         {true, false},
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "MAKESAVEINT", "DELPATH " + dir, "ClearRegistry"},
         false,
         true},
        {"install type 0",
         false,
         {},
         2,
         {true, false},
         {"SEARCHFILES", "AddProcessPath " + dir, "RunLibraries 1", "MAKEPRGGRPHOLDER"},
         true,
         true},
        {"search aborted", true, {{"SEARCHFILES", false}}, 2, {true, false}, {"SEARCHFILES"}, false, false},
        // A failure after the files are in takes back what the run did, in reverse.
        {"registry failed",
         true,
         {{"WRITEREG", false}},
         2,
         {true, false},
         {"SEARCHFILES", "WRITEREG", "ClearRegistry"},
         false,
         true},
        {"PATH failed",
         true,
         {{"REGISTERCOMPONENTPATH " + dir, false}},
         2,
         {true, false},
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "DELPATH " + dir, "ClearRegistry"},
         false,
         true},
        // The subsystems' records and the uninstall entry are machine-wide: unwritten, the system
        // could be neither changed nor removed, and the libraries are told to remove their work.
        {"subsystem records failed",
         true,
         {{"REGISTERCOMP", false}},
         2,
         {true, false},
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "RunLibraries 1", "REGISTERCOMP",
          "RunLibraries 2", "ReadInstallPath", "ReadInstallPath", "DELPATH " + dir, "DeleteProgramGroup",
          "ClearRegistry", "DeleteUninstallEntry"},
         false,
         true},
        {"uninstall entry failed",
         true,
         {{"UNINSTALLCOPY", false}},
         2,
         {true, false},
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "RunLibraries 1", "REGISTERCOMP",
          "MAKEPRGGRPHOLDER", "UNINSTALLCOPY", "RunLibraries 2", "ReadInstallPath", "ReadInstallPath",
          "DELPATH " + dir, "DeleteProgramGroup", "ClearRegistry", "DeleteUninstallEntry"},
         false,
         true},
        {"libraries failed",
         true,
         {},
         2,
         {false, false},
         // the rollback's uninstallation
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "RunLibraries 1", "RunLibraries 2",
          "ReadInstallPath", "ReadInstallPath", "DELPATH " + dir, "DeleteProgramGroup", "ClearRegistry"},
         false,
         true},
        {"libraries cancelled",
         true,
         {},
         2,
         {false, true},
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "RunLibraries 1", "DELPATH " + dir,
          "ClearRegistry"},
         false,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TEngineFixture run;
        test::ResetSteps();
        run.Choices.InstallDir = dir;
        test::Steps().InstallPath = dir;
        run.AddSubsystem(1, "Base", "");
        run.Settings.InstallTypeCheck = c.TypeCheck;
        test::Steps().Results = c.Results;
        test::Steps().Libraries = c.Libraries;
        // A libraries' run that ends through its clean-ups was cancelled.
        if (c.Libraries.Exited)
            test::Steps().LibraryAction = [](TStepContext& context, TLibraryMode) { context.Progress.Terminate(); };
        std::uint32_t platform = c.Platform;
        const auto path = c.Results.find("REGISTERCOMPONENTPATH " + dir);
        const bool pathWritten = path == c.Results.end() || path->second;
        test::Steps().Actions["REGISTERCOMPONENTPATH " + dir] = [platform, pathWritten](TStepContext& context) {
            context.PlatformId = platform;
            return pathWritten;
        };
        run.Context->Success = true;  // as EXTERNALPERFORM leaves it

        INSTALL(*run.Context);
        ReportResult(*run.Context);

        EXPECT_EQ(test::Steps().Calls, c.Calls);
        EXPECT_EQ(run.Choices.Succeeded, c.Succeeded);
        std::vector<std::string> lines = run.LogLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), " OUT procedure INSTALL"), c.OutLine ? 1 : 0);
        // A restart is asked for exactly when the user was told of it.
        const bool restart = std::find(c.Calls.begin(), c.Calls.end(), "RebootMessage") != c.Calls.end();
        EXPECT_EQ(run.Settings.RestartRequested, restart);
        EXPECT_FALSE(run.Context->SavedInstallTree);
    }
}

// A cancelled step stops its procedure only where going on would act on what it left undone;
// elsewhere the procedure goes on and the next step's first report ends the run (the scripted
// steps here do not look at the cancellation, so going on shows as the rest of the calls).
TEST_F(ModeSteps, ACancelledStepStopsItsProcedureOnlyWhereGoingOnWouldActOnItsWork) {
    struct TCase {
        std::string Step;
        bool Uninstall;
        TCalls Calls;
        bool Success;
    };
    const std::string dir = InstallDir;
    const TCalls installation{"SEARCHFILES",    "WRITEREG",     "REGISTERCOMPONENTPATH " + dir,
                              "RunLibraries 1", "REGISTERCOMP", "MAKEPRGGRPHOLDER",
                              "UNINSTALLCOPY"};
    const TCase cases[] = {
        // A first installation cancelled before its libraries ran is taken back there.
        {"WRITEREG", false, {"SEARCHFILES", "WRITEREG", "ClearRegistry"}, false},
        {"REGISTERCOMP", false, installation, true},
        {"REGISTERCOMPONENTPATH " + dir,
         false,
         {"SEARCHFILES", "WRITEREG", "REGISTERCOMPONENTPATH " + dir, "DELPATH " + dir, "ClearRegistry"},
         false},
        {"DELPATH " + dir, true, {"RunLibraries 2", "ReadInstallPath", "ReadInstallPath", "DELPATH " + dir}, false},
        {"ClearRegistry",
         true,
         {"RunLibraries 2", "ReadInstallPath", "ReadInstallPath", "DELPATH " + dir, "DeleteProgramGroup",
          "ClearRegistry"},
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Step);
        test::TEngineFixture run;
        test::ResetSteps();
        run.Choices.InstallDir = dir;
        test::Steps().InstallPath = dir;
        run.AddSubsystem(1, "Base", "");
        test::Steps().Cancelled = {c.Step};
        run.Context->Success = true;  // as EXTERNALPERFORM leaves it

        if (c.Uninstall) {
            run.Choices.ActionMode = amUninstall;
            UNINSTALL(*run.Context);
        } else {
            INSTALL(*run.Context);
        }

        EXPECT_EQ(test::Steps().Calls, c.Calls);
        EXPECT_EQ(run.Context->Success, c.Success);
    }
}

// The shortcuts created are those of the subsystems the libraries set up: the run marks them.
TEST_F(ModeSteps, TheShortcutsOfTheSetUpSubsystemsAreCreated) {
    TSysNode& done = AddSubsystem(1, "Done", "");
    done.Info.Links = "done.exe|Done?menu*done.exe|Done?desktop";
    TSysNode& failed = AddSubsystem(2, "Failed", "", &done);
    failed.Info.Links = "failed.exe|Failed?menu";
    test::Steps().LibraryAction = [](TStepContext& context, TLibraryMode) {
        context.Choices.InstallTree.GetChild(0)->Info.Marked = true;
    };

    INSTALLCONTINUE(*Context);

    EXPECT_TRUE(Context->Success);
    EXPECT_EQ(test::Steps().CreatedMenu, TCalls{InstallDir + "\\done.exe|Done"});
    EXPECT_EQ(test::Steps().CreatedDesktop, TCalls{InstallDir + "\\done.exe|Done"});
    EXPECT_EQ(LogLinesStarting(" created lists of links").size(), 1u);
}

// A failed library run of a first installation removes what the run was to set up.
TEST_F(ModeSteps, AFailedLibraryRunRollsTheInstallationBack) {
    AddSubsystem(1, "Base", "");
    AddSubsystem(2, "Extra", "");
    test::Steps().Libraries = {false, false};
    std::vector<int> removed;
    test::Steps().LibraryAction = [&removed](TStepContext& context, TLibraryMode mode) {
        if (mode == TLibraryMode::Removal) {
            for (TSysNode* node : context.Choices.RemoveTree.AllNodes()) removed.push_back(node->Info.Number);
            return;
        }
        context.SavedInstallTree = std::make_unique<TSysTree>();
        MergeInto(context.Choices.InstallTree, context.SavedInstallTree.get());
        context.Choices.InstallTree.GetChild(0)->Info.Marked = true;  // Base was set up
    };
    test::Steps().InstallPath = InstallDir;

    INSTALLCONTINUE(*Context);

    EXPECT_FALSE(Context->Success);
    EXPECT_EQ(removed, std::vector<int>{1});
    EXPECT_EQ(test::Steps().Calls, (TCalls{"RunLibraries 1", "RunLibraries 2", "ReadInstallPath", "ReadInstallPath",
                                           "DELPATH " + InstallDir, "DeleteProgramGroup", "ClearRegistry"}));
    EXPECT_FALSE(Context->SavedInstallTree);
}

// A first installation whose extraction fails takes back exactly what the run wrote and made:
// in a directory that was there, the user's file and DATA folder stay with the directory; a
// directory the run made goes whole.
TEST_F(ModeSteps, AFailedExtractionTakesBackOnlyWhatTheRunMade) {
    struct TCase {
        const char* Name;
        bool Existing;
        const char* Archives;
    };
    const TCase cases[] = {
        {"existing directory, a damaged member", true, "good.zip, bad.zip"},
        {"existing directory, a missing archive", true, "good.zip, gone.zip"},
        {"directory made, a damaged member", false, "good.zip, bad.zip"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TEngineFixture run;
        test::ResetSteps();
        const std::string root = run.InstallDir;
        auto at = [&root](const std::string& name) { return SystemPath(root + "\\" + name); };
        if (c.Existing) {
            ASSERT_TRUE(ForceDirectories(at("DATA")));
            test::WriteFile(at("mine.txt"), "the user's");
            test::WriteFile(at("DATA\\note.txt"), "the user's");
        }
        test::TMemberSpec damaged = test::Stored("EXE/c.exe", "damaged");
        damaged.OverrideCrc = true;
        damaged.Crc = 1;
        test::WriteFile(run / "good.zip",
                        test::BuildZip({test::Stored("TOOLS/deep/t.txt", "t"), test::Stored("DATA/base.dat", "d")}));
        test::WriteFile(run / "bad.zip", test::BuildZip({test::Stored("EXE/a.exe", "a"), damaged}));
        run.AddSubsystem(1, "Base", c.Archives);

        INSTALL(*run.Context);
        ReportResult(*run.Context);

        EXPECT_FALSE(run.Choices.Succeeded);
        EXPECT_EQ(test::Steps().Calls, TCalls{"SEARCHFILES"});
        EXPECT_EQ(DirectoryExists(SystemPath(root)), c.Existing);
        EXPECT_EQ(FileExists(at("mine.txt")), c.Existing);
        EXPECT_EQ(FileExists(at("DATA\\note.txt")), c.Existing);
        for (const char* name : {"EXE\\a.exe", "DATA\\base.dat", "TOOLS\\deep\\t.txt", "uninst.inf"})
            EXPECT_FALSE(FileExists(at(name))) << name;
        for (const char* name : {"EXE", "TOOLS", "SYSTEM", "SUBSYS"}) EXPECT_FALSE(DirectoryExists(at(name))) << name;
    }
}

// Whichever step of a first installation fails after the files are in (or is cancelled), the
// run takes back what it did: its files and folders go, the user's file and folder stay with a
// directory that was there, and a directory the run made goes whole. (The registry and PATH
// steps are the scripted ones here; the calls above show their takeback.)
TEST_F(ModeSteps, AFirstInstallationThatFailsAtAnyStepLeavesTheDirectoryAsItWas) {
    struct TCase {
        const char* Name;
        std::map<std::string, bool> Results;
        std::uint32_t Platform;
        bool LibrariesCancelled;
    };
    const TCase cases[] = {
        {"registry", {{"WRITEREG", false}}, 2, false},
        {"PATH", {{"REGISTERCOMPONENTPATH ", false}}, 2, false},
        {"libraries cancelled", {}, 2, true},
        {"9x state", {{"MAKESAVEINT", false}}, 1, false},
    // After the libraries the rollback is the uninstallation's, which deletes only in a directory
    // with a drive: a Windows path.
#ifdef _WIN32
        {"subsystem records", {{"REGISTERCOMP", false}}, 2, false},
        {"uninstall entry", {{"UNINSTALLCOPY", false}}, 2, false},
#endif
    };
    for (const TCase& c : cases) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (existing ? ", existing directory" : ", directory made"));
            test::TEngineFixture run;
            test::ResetSteps();
            const std::string root = run.InstallDir;
            auto at = [&root](const std::string& name) { return SystemPath(root + "\\" + name); };
            if (existing) {
                ASSERT_TRUE(ForceDirectories(at("DATA")));
                test::WriteFile(at("mine.txt"), "the user's");
                test::WriteFile(at("DATA\\note.txt"), "the user's");
            }
            test::WriteFile(run / "good.zip", test::BuildZip({test::Stored("TOOLS/deep/t.txt", "t"),
                                                              test::Stored("DATA/base.dat", "d")}));
            run.AddSubsystem(1, "Base", "good.zip");
            test::Steps().InstallPath = root;
            test::Steps().Results = c.Results;
            const std::uint32_t platform = c.Platform;
            const bool pathWritten = !c.Results.contains("REGISTERCOMPONENTPATH ");
            test::Steps().Actions["REGISTERCOMPONENTPATH " + root] = [platform, pathWritten](TStepContext& context) {
                context.PlatformId = platform;
                return pathWritten;
            };
            if (c.LibrariesCancelled) {
                test::Steps().Libraries = {false, true};
                test::Steps().LibraryAction = [](TStepContext& context, TLibraryMode) { context.Progress.Terminate(); };
            }

            INSTALL(*run.Context);
            ReportResult(*run.Context);

            EXPECT_FALSE(run.Choices.Succeeded);
            EXPECT_EQ(DirectoryExists(SystemPath(root)), existing);
            if (existing) {
                std::vector<std::string> left;
                for (const TDirEntry& entry : ListDirectory(SystemPath(root))) left.push_back(entry.Name);
                std::sort(left.begin(), left.end());
                EXPECT_EQ(left, (std::vector<std::string>{"DATA", "mine.txt"}));
                EXPECT_EQ(test::ReadFile(at("DATA\\note.txt")), "the user's");
                EXPECT_FALSE(FileExists(at("DATA\\base.dat")));
            }
        }
    }
}

// An addition whose extraction fails saves no record of what it wrote: the files it wrote where
// none was go again, with the folders it made; a file that was there (another archive's) stays,
// and the uninstall file is as it was.
TEST_F(ModeSteps, AFailedAdditionTakesBackTheFilesItWroteWhereNoneWas) {
    Choices.ActionMode = amAddRemove;
    auto at = [this](const std::string& name) { return SystemPath(InstallDir + "\\" + name); };
    ASSERT_TRUE(ForceDirectories(at("SYSTEM")));
    test::WriteFile(at("SYSTEM\\shared.dll"), "shared");
    const std::string recorded =
        "IDF-CPS-text\r\n\r\n[base.zip]\r\nUsesCount=1\r\n" + InstallDir + "\\SYSTEM\\shared.dll=\r\n";
    test::WriteFile(at("uninst.inf"), recorded);
    test::TMemberSpec damaged = test::Stored("EXE/c.exe", "damaged");
    damaged.OverrideCrc = true;
    damaged.Crc = 1;
    test::WriteFile(*this / "good.zip", test::BuildZip({test::Stored("NEW/deep/n.txt", "n"),
                                                        test::Stored("SYSTEM/shared.dll", "shared")}));
    test::WriteFile(*this / "bad.zip", test::BuildZip({test::Stored("EXE/a.exe", "a"), damaged}));
    AddSubsystem(1, "Added", "good.zip, bad.zip");

    DispatchActionMode(*Context);
    ReportResult(*Context);

    EXPECT_FALSE(Choices.Succeeded);
    for (const char* name : {"NEW\\deep\\n.txt", "EXE\\a.exe"}) EXPECT_FALSE(FileExists(at(name))) << name;
    EXPECT_FALSE(DirectoryExists(at("NEW")));
    EXPECT_TRUE(FileExists(at("SYSTEM\\shared.dll")));
    EXPECT_EQ(test::ReadFile(at("uninst.inf")), recorded);
}

// A first installation records the digests of the files it is made from (every archive the
// description names, installed or not, and the registry file); a later addition reads the
// archives from that folder again, and takes one only while it is still that file: one put in
// its place is refused by name, and nothing is extracted.
TEST_F(ModeSteps, AnAdditionTakesOnlyTheArchivesTheInstallationWasMadeFrom) {
    test::WriteFile(*this / "base.zip", test::BuildZip({test::Stored("EXE/base.exe", "base")}));
    test::WriteFile(*this / "extra.zip", test::BuildZip({test::Stored("EXE/extra.exe", "extra")}));
    test::WriteFile(*this / "VAD_ADA_3.reg", "REGEDIT4\r\n");
    Settings.StartDir = dir_.Path();
    Settings.SetupDescription = std::make_unique<TIDFTextFile>();
    Settings.SetupDescription->LoadFromBytes(
        "IDF-CPS-text\r\n\r\n[SubSystems]\r\nBase=1\r\nExtra=2\r\n[Base]\r\nShort name=Base\r\nArchive=base.zip\r\n"
        "[Extra]\r\nShort name=Extra\r\nArchive=extra.zip\r\n");
    AddSubsystem(1, "Base", "base.zip");
    INSTALL(*Context);
    ReportResult(*Context);
    ASSERT_TRUE(Choices.Succeeded);
    TIDFTextFile uninstall;
    ASSERT_TRUE(uninstall.LoadFromFile(SystemPath(InstallDir + "\\uninst.inf")));
    const TSourceDigests recorded = ReadSourceDigests(uninstall);
    EXPECT_EQ(recorded, (TSourceDigests{{"BASE.ZIP", Sha256Hex(test::ReadFile(*this / "base.zip"))},
                                        {"EXTRA.ZIP", Sha256Hex(test::ReadFile(*this / "extra.zip"))},
                                        {"VAD_ADA_3.REG", Sha256Hex("REGEDIT4\r\n")}}));

    struct TCase {
        const char* Name;
        std::string Extra;  // what extra.zip holds when the addition runs
        bool Added;
    };
    const TCase cases[] = {
        {"put in its place", test::BuildZip({test::Stored("EXE/extra.exe", "someone else's")}), false},
        {"the same file", test::BuildZip({test::Stored("EXE/extra.exe", "extra")}), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::WriteFile(*this / "extra.zip", c.Extra);
        test::ResetSteps();
        Messages.Shown.clear();
        Choices.ActionMode = amAddRemove;
        Choices.InstallTree.DeleteChildren();
        AddSubsystem(2, "Extra", "extra.zip");
        Context = std::make_unique<TStepContext>(Choices, Settings, Messages);  // a later run
        Context->Unzipper = Unzipper.get();
        Context->Success = true;

        DispatchActionMode(*Context);
        ReportResult(*Context);

        EXPECT_EQ(Choices.Succeeded, c.Added);
        EXPECT_EQ(FileExists(SystemPath(InstallDir + "\\EXE\\extra.exe")), c.Added);
        if (!c.Added) {
            ASSERT_EQ(Messages.Shown.size(), 1u);
            EXPECT_EQ(Messages.Shown[0].Text,
                      "File extra.zip is not the one the system was installed from. Installation aborted.");
        }
    }
}

// The removal runs twice: inside the libraries' follow-up, and again on what that pass left.
TEST_F(ModeSteps, AnAdditionExtractsRunsTheLibrariesRegistersThenRemoves) {
    struct TCase {
        const char* Name;
        bool Add, Remove;
        std::map<std::string, bool> Results;
        TLibraryRunResult Libraries, RemovalLibraries;
        TCalls Calls;
        bool Success;
    };
    const TCase cases[] = {
        {"all well",
         true,
         false,
         {},
         {true, false},
         {true, false},
         {"FINDREQFILES", "RunLibraries 1", "ADDDELREGCOMP register", "MAKEPRGGRPHOLDER", "RefreshUninstallEntrySize"},
         true},
        {"nothing to add", false, false, {}, {true, false}, {true, false}, {"RefreshUninstallEntrySize"}, true},
        {"records failed",
         true,
         false,
         {{"ADDDELREGCOMP register", false}},
         {true, false},
         {true, false},
         {"FINDREQFILES", "RunLibraries 1", "ADDDELREGCOMP register"},
         false},
        {"required files missing",
         true,
         false,
         {{"FINDREQFILES", false}},
         {true, false},
         {true, false},
         {"FINDREQFILES"},
         false},
        {"libraries failed",
         true,
         false,
         {},
         {false, false},
         {true, false},
         {"FINDREQFILES", "RunLibraries 1", "ReadInstallPath"},  // the not-set subsystem's files
         false},
        // The removal runs once, after the addition's libraries: neither a removal done nor one
        // that failed is tried again (the libraries would ask their questions a second time).
        {"added and removed",
         true,
         true,
         {},
         {true, false},
         {true, false},
         {"FINDREQFILES", "RunLibraries 1", "RunLibraries 2", "ReadInstallPath", "ADDDELREGCOMP unregister",
          "DELPRGGRPHOLDER", "ADDDELREGCOMP register", "MAKEPRGGRPHOLDER", "RefreshUninstallEntrySize"},
         true},
        {"removal failed",
         true,
         true,
         {},
         {true, false},
         {false, false},
         {"FINDREQFILES", "RunLibraries 1", "RunLibraries 2", "ADDDELREGCOMP register", "MAKEPRGGRPHOLDER"},
         false},
        {"removal done",
         false,
         true,
         {},
         {true, false},
         {true, false},
         {"RunLibraries 2", "ReadInstallPath", "ADDDELREGCOMP unregister", "DELPRGGRPHOLDER",
          "RefreshUninstallEntrySize"},
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TEngineFixture run;
        test::ResetSteps();
        run.Choices.ActionMode = amAddRemove;
        test::Steps().InstallPath = run.InstallDir;
        ASSERT_TRUE(ForceDirectories(SystemPath(run.InstallDir)));  // installed earlier
        if (c.Add) run.AddSubsystem(1, "Added", "");
        if (c.Remove) {
            auto node = std::make_unique<TSysNode>();
            node->Info.Number = 2;
            node->Info.Marked = false;
            run.Choices.RemoveTree.AddChild(std::move(node));
        }
        test::Steps().Results = c.Results;
        test::Steps().Libraries = c.Libraries;
        // A libraries' run that ends through its clean-ups was cancelled.
        if (c.Libraries.Exited)
            test::Steps().LibraryAction = [](TStepContext& context, TLibraryMode) { context.Progress.Terminate(); };
        test::Steps().RemovalLibraries = c.RemovalLibraries;

        DispatchActionMode(*run.Context);
        ReportResult(*run.Context);

        EXPECT_EQ(test::Steps().Calls, c.Calls);
        EXPECT_EQ(run.Choices.Succeeded, c.Success);
    }
}

TEST_F(ModeSteps, TheOutcomeIsReportedPerMode) {
    struct TCase {
        TActionMode Mode;
        bool HasTree;
        bool Success;
        bool RestartRequested;
        bool Succeeded;
        TCalls Calls;
    };
    const TCase cases[] = {
        {amInstall, true, true, false, true, {}},
        {amInstall, false, true, false, false, {}},
        {amInstall, true, false, false, false, {}},
        {amAddRemove, false, true, false, true, {}},
        {amAddRemove, true, false, false, false, {}},
        {amUninstall, false, true, false, true, {"WriteUninstallSystemName", "DeleteUninstallEntry"}},
        {amUninstall, true, false, false, false, {}},
        {amInstall, true, true, true, false, {}},  // a restart leaves Succeeded as it was
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.Mode << " success " << c.Success);
        test::TEngineFixture run;
        test::ResetSteps();
        run.Choices.ActionMode = c.Mode;
        if (c.HasTree) run.AddSubsystem(1, "Base", "");
        run.Context->Success = c.Success;
        run.Settings.RestartRequested = c.RestartRequested;
        ReportResult(*run.Context);
        EXPECT_EQ(run.Choices.Succeeded, c.Succeeded);
        EXPECT_EQ(test::Steps().Calls, c.Calls);
    }
}

}  // namespace
}  // namespace kor
