// The installation plan on small products: the selection the wizard's rules make of the
// user's choices, what each archive writes and how often it is used, the registry, PATH and
// shortcut lists, the libraries and where they are found, the space figure, the input an
// installation would refuse, and the choices an unattended run takes from an answer file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "InstallPlan.h"
#include "TestSupport.h"
#include "ZipTestTools.h"
#include "platform/FileIO.h"

namespace kor::check {

namespace {

using kor::test::BuildZipFile;
using kor::test::Stored;
using kor::test::TScratchDir;
using kor::test::WriteFile;

std::string Idf(const std::vector<std::string>& lines) {
    std::string text = "IDF-CPS-text\r\n\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Base; Viewer (needs Base) with Samples below it; Tools (needs Base) with a library that its
// own archive puts into SYSTEM; a view group with Doc; Hidden, never shown. Viewer shares
// shared.zip with Base.
const std::vector<std::string> kProduct = {
    "[Params]",
    "System name=Plan Test",
    "System path=C:\\Plan\\",
    "Program Group=Plan Group",
    "[SubSystems]",
    "Base=1",
    "Viewer=2",
    "Samples=3",
    "Tools=4",
    "Group=10",
    "Doc=11",
    "Hidden=12",
    "[Base]",
    "Short name=Base",
    "Archive=base.zip, shared.zip",
    "MenuLink1=DATA\\readme.txt|||Read me|The read-me",
    "[Viewer]",
    "Short name=Viewer",
    "Depend=1",
    "Archive=SHARED.ZIP,viewer.zip",
    "MenuLink1=EXE\\view.exe|-start|EXE\\view.ico|Viewer|Starts the viewer",
    "DesktopLink1=EXE\\view.exe|||Viewer on the desktop|",
    "[Samples]",
    "Short name=Samples",
    "Parent=2",
    "Archive=samples.zip",
    "[Tools]",
    "Short name=Tools",
    "Depend=1",
    "Archive=tools.zip",
    "Library=tools.dll",
    "Parameter=quick",
    "[Group]",
    "Short name=Group",
    "ViewOnly=True",
    "[Doc]",
    "Short name=Doc",
    "ViewParent=10",
    "Archive=doc.zip",
    "[Hidden]",
    "Short name=Hidden",
    "ViewParent=-1",
    "Archive=hidden.zip",
};

class Plan : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir_ / "setup.idf", Idf(kProduct));
        // A directory member writes nothing; 1,000,000 and 500,000 bytes make the space figure.
        BuildZipFile(dir_ / "base.zip", {Stored("DATA/", ""), Stored("DATA/readme.txt", std::string(1000000, 'r'))});
        BuildZipFile(dir_ / "shared.zip", {Stored("SYSTEM/common.dat", std::string(500000, 'c'))});
        BuildZipFile(dir_ / "viewer.zip", {Stored("EXE/view.exe", "viewer")});
        BuildZipFile(dir_ / "samples.zip", {Stored("DATA/samples/one.dat", "1")});
        BuildZipFile(dir_ / "tools.zip", {Stored("SYSTEM/tools.dll", "MZ")});
        BuildZipFile(dir_ / "doc.zip", {Stored("DATA/doc.txt", "doc")});
        BuildZipFile(dir_ / "hidden.zip", {Stored("SYSTEM/hidden.dat", "hidden")});
    }

    TPlanRequest Request() const {
        TPlanRequest request;
        request.DescriptionDir = dir_.Path();
        return request;
    }

    static std::vector<std::string> Names(const TInstallPlan& plan) {
        std::vector<std::string> names;
        for (const TPlannedSubsystem& subsystem : plan.Subsystems)
            names.push_back(std::string(2 * static_cast<std::size_t>(subsystem.Depth), ' ') + subsystem.ShortName);
        return names;
    }

    TScratchDir dir_;
};

TEST_F(Plan, FullInstallationFollowsTheSteps) {
    const TInstallPlan plan = BuildInstallPlan(Request());
    EXPECT_FALSE(plan.Custom);
    EXPECT_EQ(plan.InstallDir, "C:\\Plan");  // the description's, without its trailing backslash
    EXPECT_EQ(plan.ProgramGroup, "Plan Group");
    // The view group is no subsystem of its own; Samples comes below its tree parent.
    EXPECT_EQ(Names(plan), (std::vector<std::string>{"Base", "Viewer", "  Samples", "Tools", "Doc", "Hidden"}));

    // Each archive once, in the order first named; the shared one used twice whatever its case.
    std::vector<std::string> archives;
    for (const TPlannedArchive& archive : plan.Archives)
        archives.push_back(archive.Name + " " + std::to_string(archive.UsesCount));
    EXPECT_EQ(archives, (std::vector<std::string>{"base.zip 1", "shared.zip 2", "viewer.zip 1", "samples.zip 1",
                                                  "tools.zip 1", "doc.zip 1", "hidden.zip 1"}));
    ASSERT_EQ(plan.Archives[0].Files.size(), 1u);
    EXPECT_EQ(plan.Archives[0].Files[0].Path, "C:\\Plan\\DATA\\readme.txt");
    EXPECT_EQ(plan.Archives[0].Files[0].Size, 1000000u);
    EXPECT_EQ(plan.Archives[1].Users, (std::vector<std::string>{"Base", "Viewer"}));
    EXPECT_EQ(plan.Archives[3].Files[0].Path, "C:\\Plan\\DATA\\samples\\one.dat");

    // 1,500,106 bytes with the 10 % reserve: 1611.4 K, 2 M.
    EXPECT_EQ(plan.RequiredK, 1611);
    EXPECT_EQ(plan.RequiredM, 2);

    ASSERT_GE(plan.Registry.size(), 3u);
    EXPECT_EQ(plan.Registry[0].Key, "HKLM\\Software\\Korvelane");
    EXPECT_EQ(plan.Registry[0].Name + "=" + plan.Registry[0].Data, "Path=C:\\Plan");
    EXPECT_EQ(plan.Registry[1].Name + "=" + plan.Registry[1].Data, "Program Group=Plan Group");
    std::vector<std::string> records;
    for (const TPlannedValue& value : plan.Registry)
        if (value.Key == "HKLM\\Software\\Korvelane\\SubSystems") records.push_back(value.Name + "=" + value.Data);
    EXPECT_EQ(records, (std::vector<std::string>{"Base=Installed", "Viewer=Installed", "Samples=Installed",
                                                 "Tools=Installed", "Doc=Installed", "Hidden=Installed"}));
    // Each shortcut made is recorded under its folder's key, for the removal to delete it and no other.
    std::vector<std::string> madeShortcuts;
    for (const TPlannedValue& value : plan.Registry)
        if (value.Key.starts_with("HKLM\\Software\\Korvelane\\Shortcuts\\"))
            madeShortcuts.push_back(value.Key.substr(34) + ": " + value.Name + "=" + value.Data);
    EXPECT_EQ(madeShortcuts, (std::vector<std::string>{"Desktop: Viewer on the desktop=C:\\Plan\\EXE\\view.exe",
                                                       "Menu: Read me=C:\\Plan\\DATA\\readme.txt",
                                                       "Menu: Viewer=C:\\Plan\\EXE\\view.exe"}));
    std::vector<std::string> entry;
    for (const TPlannedValue& value : plan.Registry)
        if (value.Key.ends_with("\\Uninstall\\" + plan.SystemName)) entry.push_back(value.Name + "=" + value.Data);
    EXPECT_EQ(entry, (std::vector<std::string>{"DisplayName=" + plan.SystemName,
                                               "UnInstallString=<Windows>\\zidaveru.exe C:\\Plan\\uninst.idf",
                                               "QuietUninstallString=<Windows>\\zidaveru.exe /VERYSILENT C:\\Plan\\uninst.idf",
                                               "InstallLocation=C:\\Plan", "DisplayIcon=C:\\Plan\\EXE\\setup.exe",
                                               "InstallDate=<the installation's date>",
                                               "EstimatedSize=<the installation directory's size in KB>",
                                               "NoRepair=1"}));

    EXPECT_EQ(plan.PathEntries, (std::vector<std::string>{"C:\\Plan\\SYSTEM", "C:\\Plan\\USER"}));

    std::vector<std::string> shortcuts;
    for (const TPlannedShortcut& s : plan.Shortcuts)
        shortcuts.push_back(s.File + " -> " + s.Item.Target + "|" + s.Item.Arguments + "|" + s.Item.IconFile + "|" +
                            s.Item.Description);
    EXPECT_EQ(shortcuts, (std::vector<std::string>{
                             "<Desktop>\\Plan Group\\Viewer on the desktop.lnk -> C:\\Plan\\EXE\\view.exe|||",
                             "<Programs>\\Plan Group\\Read me.lnk -> C:\\Plan\\DATA\\readme.txt|||The read-me",
                             "<Programs>\\Plan Group\\Viewer.lnk -> C:\\Plan\\EXE\\view.exe|-start|EXE\\view.ico|"
                             "Starts the viewer",
                         }));

    // Not beside the description, but in the installation's SYSTEM folder by then.
    ASSERT_EQ(plan.Libraries.size(), 1u);
    EXPECT_EQ(plan.Libraries[0].Subsystem, "Tools");
    EXPECT_EQ(plan.Libraries[0].Parameter, "quick");
    EXPECT_EQ(plan.Libraries[0].FoundAt, "C:\\Plan\\SYSTEM\\tools.dll");
    EXPECT_EQ(plan.LibraryFolders, (std::vector<std::string>{"<setup.exe>", "C:\\Plan\\SYSTEM", "C:\\Plan\\USER"}));
}

TEST_F(Plan, SelectionFollowsTheWizardsRules) {
    struct TCase {
        std::vector<std::string> Select, Unselect;
        std::vector<std::string> Installed;
    };
    const TCase cases[] = {
        // Ticking a subsystem ticks what it needs, not what lies below it; Hidden always comes.
        {{"Viewer"}, {}, {"Base", "Viewer", "Hidden"}},
        // A child ticks its parent, and the parent what it needs.
        {{"3"}, {}, {"Base", "Viewer", "  Samples", "Hidden"}},
        // The view group by its short name in other letter case: its members come.
        {{"group"}, {}, {"Doc", "Hidden"}},
        // Unticking a subsystem unticks those that need it and those below it.
        {{}, {"Base"}, {"Doc", "Hidden"}},
        {{"Tools", "Samples"}, {"Viewer"}, {"Base", "Tools", "Hidden"}},
    };
    for (const TCase& c : cases) {
        TPlanRequest request = Request();
        request.Select = c.Select;
        request.Unselect = c.Unselect;
        const TInstallPlan plan = BuildInstallPlan(request);
        EXPECT_TRUE(plan.Custom);
        EXPECT_EQ(Names(plan), c.Installed) << testing::PrintToString(c.Select) << testing::PrintToString(c.Unselect);
    }
}

TEST_F(Plan, RefusesWhatTheInstallationWouldRefuse) {
    struct TCase {
        const char* What;
        std::function<void(TPlanRequest&)> Change;
        const char* Error;
    };
    const TCase cases[] = {
        {"unknown subsystem", [](TPlanRequest& r) { r.Select = {"Nothing"}; }, "no subsystem \"Nothing\""},
        {"hidden subsystem", [](TPlanRequest& r) { r.Unselect = {"Hidden"}; }, "no subsystem \"Hidden\""},
        {"relative directory", [](TPlanRequest& r) { r.InstallDir = "Plan"; }, "must begin with a drive letter"},
        // On the machine's PATH it would be two entries, neither of which the removal finds.
        {"directory with a semicolon", [](TPlanRequest& r) { r.InstallDir = "C:\\a;b"; },
         "folder C:\\a;b contains a semicolon"},
        {"climbing group", [](TPlanRequest& r) { r.ProgramGroup = "..\\Start"; }, "is not allowed"},
        {"missing archive", [this](TPlanRequest&) { RemoveFile(dir_ / "viewer.zip"); },
         "archive viewer.zip is missing"},
        {"no description", [](TPlanRequest& r) { r.DescriptionDir += "-none"; }, "no directory"},
        {"member leading outside",
         [this](TPlanRequest&) { BuildZipFile(dir_ / "doc.zip", {Stored("../../evil.txt", "x")}); },
         "would be refused"},
        {"damaged archive", [this](TPlanRequest&) { WriteFile(dir_ / "samples.zip", "not an archive"); },
         "cannot be measured"},
    };
    for (const TCase& c : cases) {
        SetUp();  // each case spoils something of its own
        TPlanRequest request = Request();
        c.Change(request);
        try {
            BuildInstallPlan(request);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const EPlanError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Error), std::string::npos) << c.What << ": " << error.what();
        }
    }
    // An archive of a subsystem left out is not needed.
    SetUp();
    RemoveFile(dir_ / "viewer.zip");
    TPlanRequest request = Request();
    request.Select = {"Tools"};
    EXPECT_EQ(Names(BuildInstallPlan(request)), (std::vector<std::string>{"Base", "Tools", "Hidden"}));
}

// The answer file read as the unattended setup.exe reads it: its type, directory, program group
// and selection (short names in any letter case, numbers), the switches over it.
TEST_F(Plan, AnswerFileChoosesAsTheUnattendedRunWould) {
    const std::vector<std::string> all = {"Base", "Viewer", "  Samples", "Tools", "Doc", "Hidden"};
    TRunAnswers dirAndComponents, full;  // as /DIR with /COMPONENTS, and /TYPE=FULL give them
    dirAndComponents.Directory = "E:\\Switch";
    dirAndComponents.Components = std::vector<std::string>{"Viewer"};
    full.Kind = TInstallKind::Full;
    struct TCase {
        const char* What;
        std::vector<std::string> Answers;  // the file's lines
        TRunAnswers Switches;
        bool Custom;
        const char* Dir;
        const char* Group;
        std::vector<std::string> Installed;
    };
    const TCase cases[] = {
        {"a custom selection",
         {"[Answers]", "Type=Custom", "Directory=D:\\Answered\\", "Program Group=Answered", "Components=tools"},
         {},
         true,
         "D:\\Answered",
         "Answered",
         {"Base", "Tools", "Hidden"}},
        {"a selection alone is custom; language and questions are no choice of the plan",
         {"[Language]", "Language=English", "[Answers]", "Components=3", "[Questions]", "ExistingDirectory=No"},
         {},
         true,
         "C:\\Plan",
         "Plan Group",
         {"Base", "Viewer", "  Samples", "Hidden"}},
        {"custom without a selection takes what the page shows",
         {"[Answers]", "Type=Custom"},
         {},
         true,
         "C:\\Plan",
         "Plan Group",
         all},
        {"full", {"[Answers]", "Type=Full", "Program Group=Full Group"}, {}, false, "C:\\Plan", "Full Group", all},
        {"the switches over the file",
         {"[Answers]", "Type=Custom", "Directory=D:\\Answered", "Components=Tools"},
         dirAndComponents,
         true,
         "E:\\Switch",
         "Plan Group",
         {"Base", "Viewer", "Hidden"}},
        {"a full installation switched over a file's selection",
         {"[Answers]", "Components=Tools"},
         full,
         false,
         "C:\\Plan",
         "Plan Group",
         all},
    };
    const std::string file = dir_ / "answers.inf";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(file, Idf(c.Answers));
        TPlanRequest request = Request();
        TakeRunAnswers(file, c.Switches, request);
        const TInstallPlan plan = BuildInstallPlan(request);
        EXPECT_EQ(plan.Custom, c.Custom);
        EXPECT_EQ(plan.InstallDir, c.Dir);
        EXPECT_EQ(plan.ProgramGroup, c.Group);
        EXPECT_EQ(Names(plan), c.Installed);
    }
}

// An answer file setup.exe would refuse ends the plan with the reason and the file's name.
TEST_F(Plan, AnswerFileSetupWouldRefuseIsAnError) {
    struct TCase {
        const char* What;
        std::string Bytes;
        const char* Error;
    };
    const TCase cases[] = {
        {"not an IDF text file", "[Answers]\r\nType=Full\r\n", "does not begin with the line IDF-CPS-text"},
        {"unknown section", Idf({"[Answer]", "Type=Full"}), "unknown section [Answer]"},
        {"unknown key", Idf({"[Answers]", "Folder=D:\\X"}), "unknown key Folder in [Answers]"},
        {"unknown type", Idf({"[Answers]", "Type=Partial"}), "Type=Partial (Full or Custom)"},
        {"full with a selection", Idf({"[Answers]", "Type=Full", "Components=Tools"}), "needs a custom installation"},
        {"directory with a semicolon", Idf({"[Answers]", "Directory=D:\\a;b"}),
         "The installation folder D:\\a;b (Directory) contains a semicolon"},
        {"unknown question", Idf({"[Questions]", "Overwrite=Yes"}), "Unknown question Overwrite"},
        {"unknown answer", Idf({"[Questions]", "ExistingDirectory=Maybe"}),
         "Answer Maybe to question ExistingDirectory is invalid"},
    };
    const std::string file = dir_ / "answers.inf";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(file, c.Bytes);
        TPlanRequest request = Request();
        try {
            TakeRunAnswers(file, {}, request);
            ADD_FAILURE() << "no error";
        } catch (const EPlanError& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.starts_with(file + ": ")) << message;
            EXPECT_NE(message.find(c.Error), std::string::npos) << message;
        }
    }
    TPlanRequest request = Request();
    EXPECT_THROW(TakeRunAnswers(dir_ / "none.inf", {}, request), EPlanError);
    // A subsystem the page does not show is refused as the switch's would be.
    WriteFile(file, Idf({"[Answers]", "Components=Base,Nothing"}));
    TakeRunAnswers(file, {}, request);
    try {
        BuildInstallPlan(request);
        ADD_FAILURE() << "no error";
    } catch (const EPlanError& error) {
        EXPECT_NE(std::string(error.what()).find("no subsystem \"Nothing\""), std::string::npos) << error.what();
    }
}

TEST_F(Plan, UnregisteredInstallationLeavesRegistryAndPathAlone) {
    std::vector<std::string> lines = kProduct;
    lines.insert(lines.begin() + 1, "Install type=0");
    WriteFile(dir_ / "setup.idf", Idf(lines));
    BuildZipFile(dir_ / "tools.zip", {Stored("EXE/tools.dll", "MZ")});
    const TInstallPlan plan = BuildInstallPlan(Request());
    EXPECT_FALSE(plan.Registered);
    EXPECT_TRUE(plan.Registry.empty());
    EXPECT_TRUE(plan.PathEntries.empty());
    // The installation's EXE folder is no place a library is looked for.
    EXPECT_EQ(plan.Libraries.at(0).FoundAt, "");
    EXPECT_EQ(plan.OwnFiles, std::vector<std::string>{"C:\\Plan\\uninst.inf"});
}

// A library is found beside the description (where setup.exe is shipped) or among the files
// the installation puts in SYSTEM or USER, and nowhere else; a name holding a path never.
TEST_F(Plan, LibrariesAreFoundOnlyInTheInstallersFolders) {
    struct TCase {
        const char* Library;
        std::vector<std::string> Members;  // of tools.zip
        const char* Beside;                // a file beside the description, or null
        const char* FoundAt;
        const char* Note;  // part of the note, or null
    };
    const TCase cases[] = {
        {"tools.dll", {"USER/tools.dll"}, nullptr, "C:\\Plan\\USER\\tools.dll", nullptr},
        {"tools.dll", {"SYSTEM/tools.dll"}, "tools.dll", "beside the description", nullptr},
        {"tools", {"SYSTEM/tools.dll"}, nullptr, "C:\\Plan\\SYSTEM\\tools.dll", nullptr},
        {"tools.dll", {"DATA/tools.dll", "tools.dll"}, nullptr, "", "is neither beside the description"},
        {"SYSTEM\\tools.dll", {"SYSTEM/tools.dll"}, nullptr, "", "is named with a path"},
        {"..\\tools.dll", {"SYSTEM/tools.dll"}, "tools.dll", "", "is named with a path"},
    };
    for (const TCase& c : cases) {
        SetUp();
        SCOPED_TRACE(c.Library);
        std::vector<std::string> lines = kProduct;
        std::replace(lines.begin(), lines.end(), std::string("Library=tools.dll"), std::string("Library=") + c.Library);
        WriteFile(dir_ / "setup.idf", Idf(lines));
        std::vector<test::TMemberSpec> members;
        for (const std::string& member : c.Members) members.push_back(Stored(member, "MZ"));
        BuildZipFile(dir_ / "tools.zip", members);
        if (c.Beside) WriteFile(dir_ / c.Beside, "MZ");
        const TInstallPlan plan = BuildInstallPlan(Request());
        ASSERT_EQ(plan.Libraries.size(), 1u);
        EXPECT_EQ(plan.Libraries[0].FoundAt, c.FoundAt);
        const bool noted = std::any_of(plan.Notes.begin(), plan.Notes.end(), [&](const std::string& note) {
            return c.Note && note.find(c.Note) != std::string::npos;
        });
        EXPECT_EQ(noted, c.Note != nullptr);
        if (c.Beside) RemoveFile(dir_ / c.Beside);
    }
}

#ifdef _WIN32
// An existing directory is installed into as it is: the plan says so, and lists as removed first
// only what an earlier installation's uninst.inf there records inside it, and that file; only an
// uninst.inf of the installation the registry records, as one anybody put there may name anything.
TEST_F(Plan, AnExistingDirectoryKeepsItsOwnFilesAndLosesOnlyARecordedLeftover) {
    const std::string dir = dir_ / "existing";
    const std::string outside = dir_ / "outside.txt";
    ASSERT_TRUE(ForceDirectories(dir + "\\EXE"));
    for (const std::string& file : {dir + "\\EXE\\old.exe", dir + "\\mine.txt", outside}) WriteFile(file, "x");
    TPlanRequest request = Request();
    request.InstallDir = dir;
    const std::string note =
        "directory " + dir +
        " exists: the wizard asks, and the installation installs into it as it is; its own files stay";

    const TInstallPlan fresh = BuildInstallPlan(request);
    EXPECT_TRUE(fresh.DirectoryExists);
    EXPECT_TRUE(fresh.RemovedBefore.empty());
    EXPECT_NE(std::find(fresh.Notes.begin(), fresh.Notes.end(), note), fresh.Notes.end());

    WriteFile(dir + "\\uninst.inf", Idf({"[old.zip]", "UsesCount=1", dir + "\\EXE\\old.exe=", outside + "=",
                                         dir + "\\..\\outside.txt=", dir + "\\gone.txt="}));
    const TInstallPlan unknown = BuildInstallPlan(request);
    EXPECT_TRUE(unknown.RemovedBefore.empty());
    EXPECT_TRUE(std::any_of(unknown.Notes.begin(), unknown.Notes.end(), [](const std::string& note) {
        return note.find("records no installation the registry knows") != std::string::npos;
    }));
    request.RegisteredInstallDir = dir;
    const TInstallPlan plan = BuildInstallPlan(request);
    EXPECT_EQ(plan.RemovedBefore, (std::vector<std::string>{dir + "\\EXE\\old.exe", dir + "\\uninst.inf"}));
    std::ostringstream tsv, text;
    WritePlanTsv(plan, tsv);
    WritePlanText(plan, text);
    EXPECT_NE(tsv.str().find("removed\t" + dir + "\\EXE\\old.exe\nremoved\t" + dir + "\\uninst.inf\n"),
              std::string::npos);
    EXPECT_NE(text.str().find("records:\n  " + dir + "\\EXE\\old.exe\n  " + dir + "\\uninst.inf\n"), std::string::npos);
    EXPECT_EQ(text.str().find("mine.txt"), std::string::npos);
}
#endif

}  // namespace
}  // namespace kor::check
