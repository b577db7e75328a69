// The demo product's uninstaller run for real under the test's eyes, on a small installation
// whose installer is the probe: the folder it runs the installer from (new, unpredictable,
// private, never one prepared in advance or a link), and the directories it deletes (only the
// one the system's registry key records).
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "ZipTestTools.h"
#include "model/InstIDF.h"
#include "platform/FileTree.h"
#include "platform/Handles.h"
#include "platform/Registry.h"

namespace kor {
namespace {

namespace fs = std::filesystem;

constexpr char kSystemKey[] = "\\Software\\Korvelane";
constexpr char kSystemName[] = "Korvelane Probe";

// The build passes Unix paths; Wine maps the Unix root to drive Z:.
std::string WinePath(std::string path) {
    if (!path.empty() && path.front() == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

std::string CurrentUserSid() {
    HANDLE raw = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw);
    TKernelHandle token(raw);
    char buffer[512];
    DWORD size = sizeof buffer;
    std::string sid;
    char* text = nullptr;
    if (GetTokenInformation(token.Get(), TokenUser, buffer, size, &size) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    return sid;
}

// Every entry under dir with its content ("<dir>" for a directory), to compare before and after.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> entries;
    if (!fs::exists(dir)) return {{"", "<missing>"}};
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        entries[name] = entry.is_directory() ? "<dir>" : test::ReadFile(entry.path().string());
    }
    return entries;
}

std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> report;
    std::istringstream in(fs::exists(path) ? test::ReadFile(path) : std::string());
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find('='); at != std::string::npos) report[line.substr(0, at)] = line.substr(at + 1);
    return report;
}

class Uninstaller : public testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"temp", "outside", "other"}) CreateDirectoryA((dir_ / sub).c_str(), nullptr);
        MakeInstallation();
        test::WriteFile(dir_ / "other\\keep.txt", "keep");
        test::WriteFile(dir_ / "outside\\plant.dll", "planted");
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey);
        TRegKey key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kSystemKey));
        ASSERT_TRUE(key.WriteString("Path", Install()));
        ASSERT_TRUE(key.WriteString("ExistedBefore", "0"));  // the installer made it
    }
    void TearDown() override {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey);
        DeleteRegistryTree(HKEY_CURRENT_USER, "\\SOFTWARE\\VIZUVIROZIDO");
        for (const auto& entry : fs::directory_iterator(Temp()))
            if (IsLink(entry.path().string())) test::RemoveDirectoryLink(entry.path().string(), dir_.Path());
    }

    // The installation: the installer (the probe) with its description naming a library, and
    // the library in SYSTEM.
    void MakeInstallation() {
        for (const char* sub : {"", "\\EXE", "\\SYSTEM"}) CreateDirectoryA((Install() + sub).c_str(), nullptr);
        CopyFileA(WinePath(KOR_PROBE_EXE).c_str(), (Install() + "\\EXE\\Setup.exe").c_str(), FALSE);
        TIDFTextFile product;
        product.AddSection("Tools")->AddParam("Library")->SetString("plant.dll");
        ASSERT_TRUE(product.SaveToFile(Install() + "\\EXE\\setup.idf"));
        test::WriteFile(Install() + "\\SYSTEM\\plant.dll", "installed");
    }

    std::string Install() const { return dir_ / "inst"; }
    std::string Temp() const { return dir_ / "temp"; }
    std::string Report() const { return dir_ / "report.txt"; }

    // The uninstall description as the installation writes it, listing these directories.
    void WriteDescription(const std::vector<std::string>& dirs) {
        TIDFTextFile description;
        TIDFSection* uninstall = description.AddSection("Uninstall");
        uninstall->AddParam("FileName")->SetString(Install() + "\\EXE\\Setup.exe");
        uninstall->AddParam("ParamStr")->SetString("\"" + Report() + "\" \"" + kSystemName + "\"");
        TIDFSection* section = description.AddSection("Directories");
        for (const std::string& dir : dirs) section->AddParam(dir);
        ASSERT_TRUE(description.SaveToFile(Install() + "\\uninst.idf"));
    }

    // Runs the uninstaller on the description with the temporary folder in the scratch
    // directory; prepare sees the process's id before it runs. Its exit code.
    DWORD Run(const std::function<void(DWORD pid)>& prepare = {}, const std::string& switches = "",
              const std::string& description = "") {
        std::string command = "\"" + WinePath(KOR_UNINSTALLER_EXE) + "\" " + switches + (switches.empty() ? "" : " ") +
                              (description.empty() ? Install() + "\\uninst.idf" : description);
        SetEnvironmentVariableA("TMP", Temp().c_str());
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                            dir_.Path().c_str(), &startup, &process);
        SetEnvironmentVariableA("TMP", nullptr);
        if (!started) {
            ADD_FAILURE() << "cannot start " << command;
            return 0xFFFFFFFF;
        }
        TKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
        if (prepare) prepare(process.dwProcessId);
        ResumeThread(threadHandle.Get());
        if (WaitForSingleObject(processHandle.Get(), 60000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the uninstaller did not end";
            TerminateProcess(processHandle.Get(), 1);
            WaitForSingleObject(processHandle.Get(), 5000);
        }
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(processHandle.Get(), &code);
        return code;
    }

    std::string PredictableName(DWORD pid) const { return Temp() + "\\kor-uninstall-" + std::to_string(pid); }

    test::TScratchDir dir_;
};

// The installer runs from a new folder of an unpredictable name, open only to this user, the
// Administrators and SYSTEM, which is gone afterwards; a folder prepared at the name the
// uninstaller once used, plain or a link to elsewhere, is neither used nor changed.
TEST_F(Uninstaller, RunsTheInstallerFromANewPrivateFolderAndNeverFromAPreparedOne) {
    struct TCase {
        const char* What;
        std::function<void(const std::string& predictable)> Prepare;
    };
    const TCase cases[] = {
        {"nothing prepared", [](const std::string&) {}},
        {"a folder with a library in it",
         [this](const std::string& predictable) {
             CreateDirectoryA(predictable.c_str(), nullptr);
             test::WriteFile(predictable + "\\plant.dll", "planted");
         }},
        {"a link to a folder with a library in it",
         [this](const std::string& predictable) {
             ASSERT_TRUE(test::MakeDirectoryLink(predictable, dir_ / "outside"));
         }},
    };
    const std::string sid = CurrentUserSid();
    ASSERT_FALSE(sid.empty());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteDescription({Install()});
        fs::remove(Report());
        std::string predictable;
        std::map<std::string, std::string> outside = Snapshot(dir_ / "outside"), prepared;
        EXPECT_EQ(Run([&](DWORD pid) {
                      predictable = PredictableName(pid);
                      c.Prepare(predictable);
                      if (fs::exists(predictable)) prepared = Snapshot(predictable);
                  }),
                  0u);
        const auto report = ReadReport(Report());
        EXPECT_EQ(report.count("dir"), 1u) << "the installer did not run";
        EXPECT_NE(report.count("dir") ? report.at("dir") : "", predictable) << "ran from a prepared folder";
        EXPECT_TRUE(std::regex_match(report.count("dir") ? report.at("dir") : "",
                                     std::regex(std::regex_replace(Temp(), std::regex(R"([\\.])"), R"(\$&)") +
                                                R"(\\kor-uninstall-[0-9a-f]{16})")))
            << report.at("dir");
        EXPECT_EQ(report.count("library") ? report.at("library") : "", "installed");
        // Nobody else in the list, this user with full access. (Wine keeps no access list of
        // its own: it maps the list onto the Unix mode, so the protection flag and the
        // Administrators' entry do not come back there.)
        const std::string sddl = report.count("sddl") ? report.at("sddl") : "";
        std::set<std::string> trustees;
        const std::regex allowed(R"(\(A;[^;]*;([^;]*);;;([^)]*)\))");
        for (std::sregex_iterator ace(sddl.begin(), sddl.end(), allowed), end; ace != end; ++ace) {
            trustees.insert((*ace)[2]);
            if ((*ace)[2] == sid) {
                EXPECT_EQ((*ace)[1], "FA") << sddl;
            }
        }
        EXPECT_TRUE(trustees.count(sid)) << sddl;
        for (const std::string& trustee : trustees)
            EXPECT_TRUE(trustee == "SY" || trustee == "BA" || trustee == sid) << sddl;
        EXPECT_TRUE(sddl.rfind("D:", 0) == 0 && sddl.find("(D;") == std::string::npos) << sddl;
        // The new folder is gone; what was prepared is as it was.
        EXPECT_FALSE(fs::exists(report.count("dir") ? report.at("dir") : Temp() + "\\none"));
        if (!prepared.empty()) {
            EXPECT_EQ(Snapshot(predictable), prepared);
        }
        EXPECT_EQ(Snapshot(dir_ / "outside"), outside);
        EXPECT_FALSE(fs::exists(Install())) << "the recorded installation directory stays";
        MakeInstallation();  // for the next case
    }
}

// A directory is deleted only when it is the installation directory the system's registry key
// records: the uninstall description is a file anyone who can write to the installation could
// have changed, and a key without the directory gives nothing to compare with.
TEST_F(Uninstaller, DeletesOnlyTheDirectoryTheRegistryRecords) {
    struct TCase {
        const char* What;
        bool KeepKey;
        std::vector<std::string> Listed;
        bool InstallGoes;
    };
    const std::string other = dir_ / "other";
    const TCase cases[] = {
        {"another directory listed", true, {other}, false},
        {"both listed", true, {other, Install()}, true},
        {"no directory in the registry", false, {other, Install()}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (!c.KeepKey) DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey);
        WriteDescription(c.Listed);
        fs::remove(Temp() + "\\korinst.log");
        EXPECT_EQ(Run(), 0u);
        EXPECT_EQ(test::ReadFile(other + "\\keep.txt"), "keep");
        EXPECT_EQ(fs::exists(Install()), !c.InstallGoes);
        const std::string log = test::ReadFile(Temp() + "\\korinst.log");
        EXPECT_NE(log.find("\"" + other + "\" is not the installation directory the registry records: not deleted"),
                  std::string::npos)
            << log;
        MakeInstallation();  // for the next case
    }
}

// What the installer's uninstallation left of the recorded directory: all of it goes where the
// installer made the directory; where it was there before, it is the user's and the directory goes
// only when empty; where the registry does not say (an older installation), it stays.
TEST_F(Uninstaller, TakesWhatIsLeftOfTheDirectoryOnlyWhereTheInstallerMadeIt) {
    struct TCase {
        const char* What;
        const char* ExistedBefore;  // the key's value; nullptr: none
        bool UserFile;
        bool DirectoryGoes;
    };
    const TCase cases[] = {
        {"made by the installer, with a file of the user's", "0", true, true},
        {"there before, with a file of the user's", "1", true, false},
        {"there before, nothing left", "1", false, true},
        {"not said, nothing left", nullptr, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRegKey key;
        ASSERT_TRUE(key.Create(HKEY_LOCAL_MACHINE, kSystemKey));
        if (c.ExistedBefore) {
            ASSERT_TRUE(key.WriteString("ExistedBefore", c.ExistedBefore));
        } else {
            RegDeleteValueA(key.Get(), "ExistedBefore");
        }
        key.Close();
        fs::remove(Temp() + "\\korinst.log");
        // By the time the installer ends, what it recorded is gone and only the user's files are
        // left (the installer here is the probe, kept outside the installation, which deletes
        // nothing).
        const std::string probe = dir_ / "probe";
        CreateDirectoryA(probe.c_str(), nullptr);
        CopyFileA((Install() + "\\EXE\\Setup.exe").c_str(), (probe + "\\Setup.exe").c_str(), FALSE);
        CopyFileA((Install() + "\\EXE\\setup.idf").c_str(), (probe + "\\setup.idf").c_str(), FALSE);
        fs::remove_all(Install());
        CreateDirectoryA(Install().c_str(), nullptr);
        if (c.UserFile) test::WriteFile(Install() + "\\mine.txt", "the user's own");
        TIDFTextFile description;
        TIDFSection* uninstall = description.AddSection("Uninstall");
        uninstall->AddParam("FileName")->SetString(probe + "\\Setup.exe");
        uninstall->AddParam("ParamStr")->SetString("\"" + Report() + "\" \"" + kSystemName + "\"");
        description.AddSection("Directories")->AddParam(Install());
        ASSERT_TRUE(description.SaveToFile(dir_ / "uninst.idf"));
        EXPECT_EQ(Run({}, "", dir_ / "uninst.idf"), 0u);
        EXPECT_EQ(fs::exists(Install()), !c.DirectoryGoes) << test::ReadFile(Temp() + "\\korinst.log");
        if (c.UserFile && !c.DirectoryGoes) {
            EXPECT_EQ(test::ReadFile(Install() + "\\mine.txt"), "the user's own");
        }
        fs::remove_all(Install());
        MakeInstallation();  // for the next case
    }
}

// The product's description names the libraries to put beside the installer: a name with a
// path would copy a file from anywhere to anywhere the uninstaller (often SYSTEM) may write.
TEST_F(Uninstaller, CopiesOnlyLibrariesNamedByAPlainFileName) {
    TIDFTextFile product;
    product.AddSection("Tools")->AddParam("Library")->SetString("plant.dll");
    product.AddSection("Escape")->AddParam("Library")->SetString("..\\escaped.dll");
    ASSERT_TRUE(product.SaveToFile(Install() + "\\EXE\\setup.idf"));
    test::WriteFile(Install() + "\\escaped.dll", "from outside SYSTEM");
    WriteDescription({Install()});
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(ReadReport(Report())["library"], "installed");
    EXPECT_FALSE(fs::exists(Temp() + "\\escaped.dll"));
}

// A deployment tool's quiet removal: the switches reach the installer, whose exit code comes back.
TEST_F(Uninstaller, PassesTheSwitchesOnAndReturnsTheInstallersExitCode) {
    WriteDescription({Install()});
    SetEnvironmentVariableA("KOR_PROBE_EXIT_CODE", "3010");
    const DWORD code = Run({}, "/VERYSILENT /log=\"" + dir_ / "a b\\removal.log" + "\"");
    SetEnvironmentVariableA("KOR_PROBE_EXIT_CODE", nullptr);
    EXPECT_EQ(code, 3010u);
    EXPECT_EQ(ReadReport(Report())["switches"], "/VERYSILENT|/log=" + dir_ / "a b\\removal.log");
    // Without switches the installer gets only the description's arguments.
    MakeInstallation();
    WriteDescription({Install()});
    EXPECT_EQ(Run(), 0u);
    EXPECT_EQ(ReadReport(Report())["switches"], "");
}

}  // namespace
}  // namespace kor
