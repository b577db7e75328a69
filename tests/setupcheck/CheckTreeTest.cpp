// setupcheck tree, lint and plan run as main.cpp runs them: their output is an interface, so
// the tests compare it whole.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "Commands.h"
#include "TestSupport.h"
#include "ZipTestTools.h"

namespace kor::check {

namespace {
// A function-local static is built on first use. Registrations in other translation units run
// during static initialisation, in an order that is unspecified across files, and a
// namespace-scope map might not be constructed yet when they run.
std::map<std::string, TCommand>& Commands() {
    static std::map<std::string, TCommand> commands;
    return commands;
}
}  // namespace

// The tests stand in for main.cpp's dispatcher and keep what CheckTree.cpp registers.
TCommandRegistration::TCommandRegistration(std::string word, std::string, TCommand command) {
    // A later registration of the same word replaces the earlier one; the second argument is not
    // kept here.
    Commands()[std::move(word)] = std::move(command);
}

namespace {

using kor::test::TScratchDir;
using kor::test::WriteFile;

// The command's exit code and everything it wrote to its output stream, compared whole by the
// tests.
struct TRun {
    int Code;
    std::string Output;
};

// at() throws std::out_of_range for a word nobody registered, so a command missing from the
// registry fails the test instead of silently doing nothing.
TRun RunCommand(const std::string& word, const std::vector<std::string>& args) {
    std::ostringstream out;
    const int code = Commands().at(word)(args, out);
    return {code, out.str()};
}

// A description file is the header line "IDF-CPS-text", a blank line, then each given line ended
// by CRLF. The bad.idf case below shows that text without this header is refused.
std::string Idf(const std::vector<std::string>& lines) {
    std::string text = "IDF-CPS-text\r\n\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Docs is a child of Base through Parent=1, Tools depends on Docs through Depend=2, Group is
// view-only, and Extra is shown under Group through ViewParent=10.
const std::vector<std::string> kProduct = {
    "[SubSystems]",     "Base=1",        "Docs=2",           "Tools=3",          "Group=10",
    "Extra=11",         "[Base]",        "Short name=Base",  "[Docs]",           "Short name=Docs",
    "Parent=1",         "[Tools]",       "Short name=Tools", "Depend=2",         "[Group]",
    "Short name=Group", "ViewOnly=true", "[Extra]",          "Short name=Extra", "ViewParent=10",
};

// Each output line holds the number, two 0/1 columns and the short name. A child is indented by
// two spaces under its parent, so Docs prints under Base.
TEST(SetupCheckTree, PrintsTheNodesAfterTheOperations) {
    TScratchDir dir;
    const std::string file = dir / "setup.idf";
    WriteFile(file, Idf(kProduct));
    struct TCase {
        std::vector<std::string> Ops;
        int Code;
        const char* Output;
    };
    // mark:3 alone sets Tools, Docs and Base to 1 1. mark:11 sets Group as well as Extra.
    // notinstalled matches names regardless of case ("base", "TOOLS"). An unknown number or
    // operation prints an error line first, still prints the tree and exits with 1, and nothing
    // after the failing operation applies: "markall" after "mark:99" leaves every column at 0.
    const std::vector<TCase> cases = {
        {{}, 0, "1 0 0 Base\n  2 0 0 Docs\n3 0 0 Tools\n10 0 0 Group\n11 0 0 Extra\n"},
        {{"markall", "unmark:2"}, 0, "1 1 0 Base\n  2 0 0 Docs\n3 0 0 Tools\n10 1 1 Group\n11 1 1 Extra\n"},
        {{"fill", "notinstalled:base,TOOLS,Docs"},
         0,
         "1 1 1 Base\n  2 1 1 Docs\n3 1 1 Tools\n10 0 0 Group\n11 0 0 Extra\n"},
        {{"mark:3"}, 0, "1 1 1 Base\n  2 1 1 Docs\n3 1 1 Tools\n10 0 0 Group\n11 0 0 Extra\n"},
        {{"markall", "unmarkall", "mark:11"}, 0, "1 0 0 Base\n  2 0 0 Docs\n3 0 0 Tools\n10 1 1 Group\n11 1 1 Extra\n"},
        {{"mark:99", "markall"},
         1,
         "error: no subsystem 99\n1 0 0 Base\n  2 0 0 Docs\n3 0 0 Tools\n10 0 0 Group\n11 0 0 Extra\n"},
        {{"paint"},
         1,
         "error: unknown operation paint\n1 0 0 Base\n  2 0 0 Docs\n3 0 0 Tools\n10 0 0 Group\n11 0 0 Extra\n"},
    };
    // The description file is always the first argument, followed by the operations in order. The
    // operation count is streamed to tell the failing case apart.
    for (const TCase& c : cases) {
        std::vector<std::string> args{file};
        args.insert(args.end(), c.Ops.begin(), c.Ops.end());
        TRun run = RunCommand("tree", args);
        EXPECT_EQ(run.Output, c.Output) << c.Ops.size();
        EXPECT_EQ(run.Code, c.Code);
    }
}

TEST(SetupCheckTree, PrintsTheLoadersMessagesAndErrors) {
    TScratchDir dir;
    struct TCase {
        std::vector<std::string> Lines;
        std::vector<std::string> Ops;
        int Code;
        const char* Output;
    };
    // "B=01" has the same number as "A=1", so the loader's message ends the run with code 1 and no
    // tree. A non-integer number is an error. A malformed Depend is only a message, and the tree
    // prints with code 0. "Depend=1," loads, but mark:2 then fails on the empty item: it exits
    // with 1, yet the printed tree shows both subsystems set.
    const std::vector<TCase> cases = {
        {{"[SubSystems]", "A=1", "B=01"}, {}, 1, "message: Найдены системы с одинаковыми номерами\n"},
        {{"[SubSystems]", "A=1", "B=x"}, {}, 1, "error: EConvertError : 'x' is not a valid integer value\n"},
        {{"[SubSystems]", "A=1", "B=2", "[A]", "Short name=A", "[B]", "Short name=B", "Depend=x"},
         {},
         0,
         "message: Invalid 'depend' string in setup.idf. Section - B\n1 0 0 A\n2 0 0 B\n"},
        {{"[SubSystems]", "A=1", "B=2", "[A]", "Short name=A", "[B]", "Short name=B", "Depend=1,"},
         {"mark:2"},
         1,
         "error: EConvertError : '' is not a valid integer value\n1 1 1 A\n2 1 1 B\n"},
    };
    // The same path is rewritten for each case, so every case reads only its own lines.
    for (const TCase& c : cases) {
        const std::string file = dir / "setup.idf";
        WriteFile(file, Idf(c.Lines));
        std::vector<std::string> args{file};
        args.insert(args.end(), c.Ops.begin(), c.Ops.end());
        TRun run = RunCommand("tree", args);
        EXPECT_EQ(run.Output, c.Output);
        EXPECT_EQ(run.Code, c.Code);
    }
    // Without the header line the file is rejected by name. With no arguments at all the command
    // exits with 2 and runs nothing.
    WriteFile(dir / "bad.idf", "not a description");
    EXPECT_EQ(RunCommand("tree", {dir / "bad.idf"}).Output,
              "error: " + (dir / "bad.idf") + " is not a description file\n");
    EXPECT_EQ(RunCommand("tree", {}).Code, 2);
}

// Lint prints one line per finding in the order of the [SubSystems] entries. Base, Docs, Group and
// Group2 print nothing. The checks behind the lines: section names are matched exactly ("child"
// against [Child]), short names are compared regardless of case ("DOCS" against "Docs"), and a
// space after a comma in Archive is ignored, so base.zip is found. The trailing ",," is reported
// once as an empty name.
TEST(SetupCheckLint, ReportsWhatWouldSurpriseAMaker) {
    TScratchDir dir;
    WriteFile(dir / "base.zip", "");
    WriteFile(dir / "setup.idf", Idf({
                                     "[SubSystems]",
                                     "Base=1",
                                     "Docs=2",
                                     "Again=2",
                                     "Bad=x",
                                     "Lost=4",
                                     "Orphan=5",
                                     "Zero=0",
                                     "NoSection=6",
                                     "Loop1=7",
                                     "Loop2=8",
                                     "child=12",
                                     "Tools=13",
                                     "Dep=14",
                                     "Arch=15",
                                     "Shown=16",
                                     "Group=17",
                                     "Group2=18",
                                     "[Base]",
                                     "Short name=Base",
                                     "Archive=base.zip",
                                     "[Docs]",
                                     "Short name=Docs",
                                     "Parent=1",
                                     "[Again]",
                                     "Short name=Again",
                                     "[Bad]",
                                     "Short name=Bad",
                                     "[Lost]",
                                     "Short name=Lost",
                                     "Parent=9",
                                     "[Orphan]",
                                     "Short name=Orphan",
                                     "Parent=4",
                                     "[Zero]",
                                     "Short name=Zero",
                                     "[Loop1]",
                                     "Short name=Loop1",
                                     "ViewParent=8",
                                     "[Loop2]",
                                     "Short name=Loop2",
                                     "ViewParent=7",
                                     "[Child]",
                                     "Short name=Child",
                                     "Parent=1",
                                     "[Tools]",
                                     "Short name=DOCS",
                                     "[Dep]",
                                     "Short name=Dep",
                                     "Depend=1,x,99",
                                     "[Arch]",
                                     "Short name=Arch",
                                     "Archive=base.zip, missing.zip,,",
                                     "[Shown]",
                                     "Short name=Shown",
                                     "ViewParent=77",
                                     "[Group]",
                                     "Short name=Base",
                                     "ViewOnly=true",  // no record: no collision
                                     "[Group2]",
                                     "Short name=Group2",
                                     "ViewOnly= True ",
                                 }));
    TRun run = RunCommand("lint", {dir / "setup.idf"});
    EXPECT_EQ(
        run.Output,
        "Again: number 2 is also the number of Docs: the installer loads nothing\n"
        "Bad: number \"x\" is not an integer: the installer stops\n"
        "Lost: \"Parent\" names 9, which is no subsystem: never loaded\n"
        "Orphan: its parent Lost is never loaded: never loaded\n"
        "Zero: number 0 without a \"Parent\": never loaded\n"
        "NoSection: no section [NoSection]: never loaded\n"
        "Loop1: \"ViewParent\" loops (7 -> 8 -> 7): never shown\n"
        "Loop2: \"ViewParent\" loops (8 -> 7 -> 8): never shown\n"
        "child: no entry is named exactly like its section [Child]: loaded with number 0\n"
        "Tools: short name \"DOCS\" is also the short name of Docs (the installed records do not tell them apart)\n"
        "Dep: \"Depend\" item \"x\" is not an integer\n"
        "Dep: \"Depend\" names 99, which is no subsystem\n"
        "Arch: archive \"missing.zip\" is missing\n"
        "Arch: \"Archive\" holds an empty name\n"
        "Shown: \"ViewParent\" names 77, which is no subsystem: never shown\n");
    // Any finding makes lint exit with 1.
    EXPECT_EQ(run.Code, 1);
}

// Two archives writing one file, and shortcut names the installer refuses to create.
TEST(SetupCheckLint, ReportsSharedMembersAndShortcutsOutsideTheGroup) {
    TScratchDir dir;
    using test::Stored;
    // Member names are compared after folding case and turning '/' into '\', so
    // "SYSTEM/common.dll" and "system/COMMON.DLL" count as one file. The finding uses the later
    // archive's spelling. The directory entry "SYSTEM/" and core.zip listed twice in Core's
    // Archive give no finding.
    test::BuildZipFile(dir / "core.zip", {Stored("SYSTEM/common.dll", "1"), Stored("core.exe", "2")});
    test::BuildZipFile(dir / "tools.zip",
                       {Stored("system/COMMON.DLL", "1"), Stored("tools.exe", "3"), Stored("SYSTEM/", "")});
    // MENULINK1's plain name "Core" passes. A name climbing out with "..", a device name such as
    // NUL, and an absolute path are each reported under their own key.
    WriteFile(dir / "setup.idf",
              Idf({"[SubSystems]", "Core=1", "Tools=2", "[Core]", "Short name=Core", "Archive=core.zip,core.zip",
                   "MENULINK1=core.exe|||Core|Run the core", "DESKTOPLINK=core.exe|||..\\..\\Startup\\x", "[Tools]",
                   "Short name=Tools", "Archive=tools.zip", "MENULINK=tools.exe|||NUL",
                   "MENULINK2=tools.exe|||C:\\elsewhere"}));
    TRun run = RunCommand("lint", {dir / "setup.idf"});
    EXPECT_EQ(run.Output,
              "Core: \"DESKTOPLINK\" shortcut name \"..\\..\\Startup\\x\" leads out of the group folder: not created\n"
              "Tools: archive \"tools.zip\" holds system\\COMMON.DLL, as archive \"core.zip\" does\n"
              "Tools: \"MENULINK\" shortcut name \"NUL\" leads out of the group folder: not created\n"
              "Tools: \"MENULINK2\" shortcut name \"C:\\elsewhere\" leads out of the group folder: not created\n");
    EXPECT_EQ(run.Code, 1);
}

// Sizes beyond 1 PiB: the installer would refuse for want of space on any disk.
TEST(SetupCheckLint, ReportsMembersClaimingMoreThanAnyDisk) {
    TScratchDir dir;
    // Each claimed member stores the one byte "x" but records the given uncompressed size in a
    // Zip64 entry, so the archive stays tiny while claiming a huge size.
    auto claim = [](const std::string& name, std::uint64_t size) {
        test::TMemberSpec member = test::Stored(name, "x");
        member.OverrideSize = true;
        member.UncompressedSize = size;
        member.Zip64 = true;
        return member;
    };
    // 1 PiB is 2^50 = 1125899906842624 bytes. edge.dat, at exactly that size, passes. over.dat,
    // one byte more, is reported as 1125899906842625, and top.dat at 2^63 as 9223372036854775808.
    // Sizes print in full, and the member's '/' prints as '\'.
    const std::uint64_t pib = std::uint64_t{1} << 50;
    test::BuildZipFile(dir / "big.zip", {claim("edge.dat", pib), claim("DATA/over.dat", pib + 1),
                                         claim("top.dat", std::uint64_t{1} << 63), test::Stored("ok.txt", "1")});
    WriteFile(dir / "setup.idf", Idf({"[SubSystems]", "Big=1", "[Big]", "Short name=Big", "Archive=big.zip"}));
    TRun run = RunCommand("lint", {dir / "setup.idf"});
    EXPECT_EQ(run.Output,
              "Big: archive \"big.zip\" member DATA\\over.dat claims 1125899906842625 bytes: more than any disk "
              "holds\n"
              "Big: archive \"big.zip\" member top.dat claims 9223372036854775808 bytes: more than any disk holds\n");
    EXPECT_EQ(run.Code, 1);
}

TEST(SetupCheckLint, CleanDescriptionsPassQuietly) {
    TScratchDir dir;
    WriteFile(dir / "base.zip", "");
    // Keys with empty values, the lowercase "system path" and the single trailing comma in
    // "Archive=base.zip," give no finding, unlike the ",," of Arch above.
    WriteFile(dir / "setup.idf",
              Idf({"[Params]", "System name=Base", "system path=C:\\Base", "Program Group=Base", "Company URL=",
                   "Company Name=Maker", "Logo file=", "Install type=1", "OnlyNewDir=0", "SetupType=0", "Version=2.1",
                   "[SubSystems]", "Base=1", "Docs=2", "[Base]", "Short name=Base", "Archive=base.zip,", "[Docs]",
                   "Short name=Docs", "Parent=1", "Depend=1"}));
    TRun run = RunCommand("lint", {dir / "setup.idf"});
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Code, 0);

    // A misspelt setting is read by nobody: the maker hears of it.
    WriteFile(dir / "typo.idf", Idf({"[Params]", "System name=Base", "Verison=2.1", "[SubSystems]", "Base=1",
                                     "[Base]", "Short name=Base"}));
    // Params keys are checked against those the installer reads, so a misspelt key is reported and
    // lint exits with 1.
    run = RunCommand("lint", {dir / "typo.idf"});
    EXPECT_EQ(run.Output, "Params: key \"Verison\" is not read by the installer\n");
    EXPECT_EQ(run.Code, 1);

    // A child entry of value 0 loads, but numbered 0 (two such entries would be duplicates).
    WriteFile(dir / "zero.idf", Idf({"[SubSystems]", "Base=1", "Nil=0", "[Base]", "Short name=Base", "[Nil]",
                                     "Short name=Nil", "Parent=1"}));
    // Nil has value 0 but a Parent, so it loads as a child. The zero-number rule is reported
    // differently from Zero in the earlier test, which had no Parent.
    EXPECT_EQ(RunCommand("lint", {dir / "zero.idf"}).Output, "Nil: number 0: loaded as a child without a number\n");

    // A description with no [SubSystems] section gives a single finding about that section.
    WriteFile(dir / "empty.idf", Idf({"[Params]"}));
    EXPECT_EQ(RunCommand("lint", {dir / "empty.idf"}).Output,
              "SubSystems: no such section: the installer installs nothing\n");
}

TEST(SetupCheckPlan, PrintsRecordsAndFailsClearly) {
    TScratchDir dir;
    WriteFile(dir / "setup.idf", Idf({"[Params]", "System name=One", "System path=C:\\One", "Install type=0",
                                      "[SubSystems]", "One=1", "[One]", "Short name=One", "Archive=one.zip"}));
    // Only the 22-byte end-of-central-directory record: the four signature bytes followed by 18
    // zero bytes.
    WriteFile(dir / "one.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));  // no members
    // plan takes the description's directory, not the file. With --format=tsv each record is
    // tab-separated. The digest record gives the archive name upper-cased with its SHA-256, and
    // "Install type" 0 adds the closing note.
    TRun run = RunCommand("plan", {dir.Path(), "--format=tsv", "--group=G"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Output,
              "system\tOne\tfull\ndirectory\tC:\\One\ngroup\tG\nspace\t0\t0\nsubsystem\t0\t1\tOne\tOne\n"
              "archive\tone.zip\t1\tOne\nown\tC:\\One\\uninst.inf\n"
              "digest\tONE.ZIP\t8739c76e681f900923b900c9df0ef75cf421d39cabb54650c4b9ad19b6a76d85\n"
              "note\t\"Install type\" 0: no registry values, no PATH entries, no uninstaller entry\n");

    // The choices of an answer file, the group switched over it.
    WriteFile(dir / "answers.inf", Idf({"[Answers]", "Directory=D:\\Answered", "Program Group=File"}));
    // The answer file's Directory replaces C:\One, while --group=G wins over its "Program
    // Group=File". Only the records before "space" are compared.
    run = RunCommand("plan", {dir.Path(), "--format=tsv", "--loadinf=" + (dir / "answers.inf"), "--group=G"});
    EXPECT_EQ(run.Code, 0);
    EXPECT_EQ(run.Output.substr(0, run.Output.find("space")), "system\tOne\tfull\ndirectory\tD:\\Answered\ngroup\tG\n");

    WriteFile(dir / "bad.inf", Idf({"[Answers]", "Type=Partial"}));
    struct TCase {
        std::vector<std::string> Args;
        int Code;
        std::string Output;
    };
    // Malformed arguments exit with 2 and print nothing: an empty --loadinf=, an unknown --format,
    // --select without a value, or no arguments. Well-formed arguments the description or answer
    // file cannot satisfy exit with 1 and one "error:" line.
    const std::vector<TCase> cases = {
        {{dir.Path(), "--loadinf=" + (dir / "bad.inf")},
         1,
         "error: " + (dir / "bad.inf") + ": The answer file cannot be read: Type=Partial (Full or Custom)\n"},
        {{dir.Path(), "--loadinf="}, 2, ""},
        {{dir.Path(), "--select=Two"}, 1, "error: no subsystem \"Two\" is shown for selection\n"},
        {{dir.Path(), "--dir=One"},
         1,
         "error: folder One must begin with a drive letter (for example C:\\) or with \\\\\n"},
        {{dir.Path(), "--format=xml"}, 2, ""},
        {{dir.Path(), "--select"}, 2, ""},
        {{}, 2, ""},
    };
    for (const TCase& c : cases) {
        TRun failed = RunCommand("plan", c.Args);
        EXPECT_EQ(failed.Code, c.Code) << c.Args.size();
        EXPECT_EQ(failed.Output, c.Output);
    }
}

}  // namespace
}  // namespace kor::check
