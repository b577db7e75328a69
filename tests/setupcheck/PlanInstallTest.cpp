// The plan against the installation itself: the demo product is planned, then installed by
// the installation thread's own mode procedure (INSTALL with every real step, the demo
// libraries loaded and their question answered), and what the installation left is compared
// with the plan: files and sizes, uninst.inf, registry values, PATH, shortcuts, libraries.
// The registry is a scratch one and the shell folders point into the scratch directory, so
// nothing of the machine is touched. The product's registry file and uninstaller program are
// left out: the system's registry tool would import the one into the machine's real registry,
// and the uninstaller registration would copy the other into the Windows directory.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "InstallPlan.h"
#include "ScratchRegistry.h"
#include "TestSupport.h"
#include "archive/InstZip.h"
#include "engine/ModeSteps.h"
#include "engine/StepContext.h"
#include "model/InstIDF.h"
#include "model/UninstallRecord.h"
#include "model/RunValues.h"
#include "model/Selection.h"
#include "model/WorkTrees.h"
#include "platform/AppWindow.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/LogFiles.h"
#include "platform/Messages.h"

namespace kor::check {

namespace {

namespace fs = std::filesystem;
using kor::test::TScratchDir;
using kor::test::TScratchRegistry;

constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr char kEnvironment[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr char kMachinePath[] = "C:\\windows\\system32";
constexpr char kViewerQuestionTitle[] = "Korvelane Demo Viewer";

// The demo viewer library asks its question in a message box of its own on the UI thread;
// the hook answers "Yes" (start with the samples) as soon as the box is activated.
HHOOK QuestionHook = nullptr;
int QuestionsAnswered = 0;

LRESULT CALLBACK AnswerQuestion(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        char title[128] = {};
        GetWindowTextA(box, title, sizeof title);
        if (std::string(title) == kViewerQuestionTitle) {
            ++QuestionsAnswered;
            PostMessageA(box, WM_COMMAND, IDYES, 0);
        }
    }
    return CallNextHookEx(QuestionHook, code, wParam, lParam);
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Every file below the directory, "\"-separated relative name (upper case) to size.
std::map<std::string, std::uintmax_t> FilesBelow(const std::string& dir) {
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[Upper(fs::relative(entry.path(), dir).string())] = entry.file_size();
    return files;
}

std::string Relative(const std::string& path, const std::string& dir) {
    EXPECT_EQ(Upper(path.substr(0, dir.size() + 1)), Upper(dir + "\\")) << path;
    return Upper(path.substr(dir.size() + 1));
}

// name=data of every string value of a key under HKEY_LOCAL_MACHINE.
std::set<std::string> KeyValues(const std::string& key) {
    std::set<std::string> values;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return values;
    TRegKeyHandle handle(opened);
    for (DWORD index = 0;; ++index) {
        char name[1024];
        BYTE data[4096];
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        if (RegEnumValueA(opened, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS) break;
        std::string text(reinterpret_cast<char*>(data), dataLength);
        if (type == REG_DWORD) text = std::to_string(*reinterpret_cast<const DWORD*>(data));
        while (!text.empty() && text.back() == '\0') text.pop_back();
        values.insert(std::string(name, nameLength) + "=" + text);
    }
    return values;
}

struct TShortcutFields {
    std::string Target, Arguments, IconFile, Description;
    bool operator==(const TShortcutFields&) const = default;
};

TShortcutFields ReadShortcut(const std::string& file) {
    TShortcutFields fields;
    TComPtr<IShellLinkA> link;
    TComPtr<IPersistFile> persist;
    EXPECT_TRUE(
        SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid())));
    if (!link) return fields;
    EXPECT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, persist.PutVoid())));
    const std::wstring wide(file.begin(), file.end());
    EXPECT_TRUE(SUCCEEDED(persist->Load(wide.c_str(), STGM_READ))) << file;
    char text[1024] = {};
    int icon = 0;
    link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH);
    fields.Target = text;
    link->GetArguments(text, sizeof text);
    fields.Arguments = text;
    link->GetIconLocation(text, sizeof text, &icon);
    fields.IconFile = text;
    link->GetDescription(text, sizeof text);
    fields.Description = text;
    return fields;
}

class PlanAgainstInstallation : public testing::Test {
protected:
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(KOR_DEMO_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name == "VAD_ADA_3.reg" || name == "zidaveru.exe") continue;
            fs::copy_file(entry.path(), fs::path(product_) / entry.path().filename());
        }
        previousDir_ = fs::current_path();
        fs::current_path(product_);  // the installer's start directory
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Programs", dir_ / "programs");
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kShellFolders, "Common Desktop", dir_ / "desktop");
        TScratchRegistry::SetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path", kMachinePath);
        CurrentLanguage = 1;
        settings_.StartDir = product_;
        AppLog = std::make_unique<TLogFile>();
        AppLog->WriteHeader = false;
        AppLog->FormatString = false;
        AppLog->SetFileName(dir_ / "korinst.log");
    }
    void TearDown() override {
        AppLog.reset();
        std::error_code ignored;
        fs::current_path(previousDir_, ignored);
        CurrentLanguage = 0;
    }

    // The wizard's full installation: the description ticked whole, the install tree derived
    // from it; then the installation thread's INSTALL on a thread of its own while this thread
    // is the UI thread.
    void Install(const std::string& installDir, const std::string& group) {
        TIDFTextFile description;
        ASSERT_TRUE(description.LoadFromFile(product_ + "\\setup.idf"));
        settings_.SystemName = description.SectionByName("Params")->ParamByName("System name")->AsString();
        // Start-up's reading of the description, which the registration takes the maker from.
        settings_.SetupDescription = std::make_unique<TIDFTextFile>();
        ASSERT_TRUE(settings_.SetupDescription->LoadFromFile(product_ + "\\setup.idf"));
        TSysTree tree;
        TTreeLoadNotes notes;
        ASSERT_TRUE(tree.LoadFromIDF(&description, notes));
        MarkAll(tree);
        TInstallChoices choices;
        choices.InstallDir = installDir;
        choices.ProgramGroup = group;
        BuildInstallTrees(tree, choices.InstallTree, choices.RemoveTree);

        TApplicationWindow window;
        TStepContext context(choices, settings_, messages_);
        context.ProgramFolder = product_;  // setup.exe is shipped beside the description
        TSetupUnZip unzipper(messages_, [&context](int percent) { return context.Progress.SetPosition(percent); });
        context.Unzipper = &unzipper;
        context.HideProgress = [] {};
        context.ShowProgress = [] {};
        context.ShowSearchForm = [](const std::string& message) {
            ADD_FAILURE() << "same-named files reported: " << message;
            return 1;
        };
        QuestionsAnswered = 0;
        QuestionHook = SetWindowsHookExA(WH_CBT, AnswerQuestion, nullptr, GetCurrentThreadId());
        ASSERT_NE(QuestionHook, nullptr);

        TKernelHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        std::exception_ptr error;
        std::thread engine([&] {
            try {
                INSTALL(context);
            } catch (...) {
                error = std::current_exception();
            }
            SetEvent(done.Get());
        });
        const bool finished = WaitServingMessages(done.Get(), 180000);
        if (!finished) {
            std::fprintf(stderr, "the installation did not finish within 180 s\n");
            std::_Exit(3);
        }
        engine.join();
        UnhookWindowsHookEx(QuestionHook);
        if (error) std::rethrow_exception(error);
        EXPECT_TRUE(context.Success);
        EXPECT_EQ(QuestionsAnswered, 1);
    }

    TScratchDir dir_;
    TScratchRegistry registry_;
    test::TScriptedMessages messages_;
    TComInit com_;
    std::string product_ = [this] {
        fs::create_directories(dir_ / "product");
        return dir_ / "product";
    }();
    fs::path previousDir_;
    TRunSettings settings_;  // as start-up leaves them in the product's folder
};

TEST_F(PlanAgainstInstallation, DemoProductLeavesWhatThePlanSays) {
    const std::string installDir = dir_ / "inst";
    const std::string group = "Plan Demo";
    TPlanRequest request;
    request.DescriptionDir = product_;
    request.InstallDir = installDir;
    request.ProgramGroup = group;
    const TInstallPlan plan = BuildInstallPlan(request);
    for (const TPlannedLibrary& library : plan.Libraries) EXPECT_EQ(library.FoundAt, "beside the description");
    for (const std::string& note : plan.Notes) EXPECT_EQ(note.find("exists"), std::string::npos) << note;

    Install(installDir, group);

    // Files and sizes: the archives' files, the installer's own files, and beyond them only
    // what the demo libraries write themselves, which no plan can foresee.
    std::map<std::string, std::uintmax_t> left = FilesBelow(installDir);
    for (const TPlannedArchive& archive : plan.Archives)
        for (const TPlannedFile& file : archive.Files) {
            const auto found = left.find(Relative(file.Path, installDir));
            ASSERT_NE(found, left.end()) << file.Path;
            EXPECT_EQ(found->second, file.Size) << file.Path;
            left.erase(found);
        }
    for (const std::string& file : plan.OwnFiles) EXPECT_EQ(left.erase(Relative(file, installDir)), 1u) << file;
    std::set<std::string> unplanned;
    for (const auto& [name, size] : left) unplanned.insert(name);
    EXPECT_EQ(unplanned, (std::set<std::string>{"TOOLS-SETUP.TXT", "VIEWER.CFG"}));

    // uninst.inf: one section per archive with its use count and files, in the plan's order.
    TIDFTextFile uninstall;
    ASSERT_TRUE(uninstall.LoadFromFile(installDir + "\\uninst.inf"));
    // Then the digests of the files installed from, as the plan computed them.
    ASSERT_EQ(uninstall.SectionCount(), static_cast<int>(plan.Archives.size()) + 1);
    EXPECT_EQ(uninstall.GetSection(uninstall.SectionCount() - 1)->Name, "<sources>");
    EXPECT_EQ(ReadSourceDigests(uninstall), plan.SourceDigests);
    EXPECT_EQ(plan.SourceDigests.size(), plan.Archives.size());  // no registry file beside these
    for (int i = 0; i + 1 < uninstall.SectionCount(); ++i) {
        const TIDFSection& section = *uninstall.GetSection(i);
        const TPlannedArchive& archive = plan.Archives[static_cast<std::size_t>(i)];
        EXPECT_EQ(section.Name, archive.Name);
        EXPECT_EQ(section.ParamByName("UsesCount")->AsInteger(), archive.UsesCount) << archive.Name;
        std::vector<std::string> files, planned;
        for (int k = 0; k < section.ParamCount(); ++k)
            if (section.GetParam(k)->Name != "UsesCount") files.push_back(section.GetParam(k)->Name);
        for (const TPlannedFile& file : archive.Files) planned.push_back(file.Path);
        EXPECT_EQ(files, planned) << archive.Name;
    }

    // Registry values, key by key; the Windows directory is the machine's.
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    std::map<std::string, std::set<std::string>> planned;
    for (const TPlannedValue& value : plan.Registry) {
        std::string data = value.Data;
        if (data.rfind("<Windows>", 0) == 0) data = windows + data.substr(9);
        planned[value.Key].insert(value.Name + "=" + data);
    }
    // The system's key, its subsystems' records, those of the shortcuts in the menu and on the
    // desktop, and the entry in the list of installed programs.
    ASSERT_EQ(planned.size(), 5u);
    for (const auto& [key, values] : planned) {
        ASSERT_EQ(key.rfind("HKLM\\", 0), 0u);
        // What only the installation itself knows ("<the ...>") is there, whatever its data.
        std::set<std::string> written;
        for (const std::string& value : KeyValues(key.substr(5))) {
            const std::string name = value.substr(0, value.find('=') + 1);
            const auto measured = std::find_if(values.begin(), values.end(), [&](const std::string& planned) {
                return planned.rfind(name + "<the ", 0) == 0;
            });
            written.insert(measured != values.end() ? *measured : value);
        }
        EXPECT_EQ(written, values) << key;
    }

    // PATH: each entry went in front, so the last added comes first.
    ASSERT_EQ(plan.PathEntries.size(), 2u);
    EXPECT_EQ(TScratchRegistry::GetString(HKEY_LOCAL_MACHINE, kEnvironment, "Path"),
              plan.PathEntries[1] + ";" + plan.PathEntries[0] + ";" + kMachinePath);

    // Shortcuts: the same files in the two group folders, with the planned fields.
    std::map<std::string, TShortcutFields> made;
    for (const char* place : {"programs", "desktop"})
        if (fs::exists(dir_ / place))
            for (const auto& entry : fs::recursive_directory_iterator(dir_ / place))
                if (entry.is_regular_file()) made[Upper(entry.path().string())] = ReadShortcut(entry.path().string());
    std::map<std::string, TShortcutFields> expected;
    for (const TPlannedShortcut& shortcut : plan.Shortcuts) {
        std::string file = shortcut.File;
        const std::string place = shortcut.Desktop ? "<Desktop>" : "<Programs>";
        file = (dir_ / (shortcut.Desktop ? "desktop" : "programs")) + file.substr(place.size());
        expected[Upper(file)] = {shortcut.Item.Target, shortcut.Item.Arguments, shortcut.Item.IconFile,
                                 shortcut.Item.Description};
    }
    EXPECT_EQ(made.size(), expected.size());
    for (const auto& [file, fields] : expected) {
        const auto found = made.find(file);
        ASSERT_NE(found, made.end()) << file;
        EXPECT_EQ(found->second.Target, fields.Target) << file;
        EXPECT_EQ(found->second.Arguments, fields.Arguments) << file;
        EXPECT_EQ(found->second.Description, fields.Description) << file;
    }

    // Libraries: loaded in the planned order.
    std::vector<std::string> loaded, plannedLibraries;
    const std::string log = test::ReadFile(dir_ / "korinst.log");
    for (std::size_t at = 0; (at = log.find(" setup: library ", at)) != std::string::npos;) {
        at += 16;
        const std::size_t end = log.find(' ', at);
        if (log.compare(end, 19, " loaded successful\r") == 0) loaded.push_back(log.substr(at, end - at));
    }
    for (const TPlannedLibrary& library : plan.Libraries) plannedLibraries.push_back(library.Name);
    EXPECT_EQ(loaded, plannedLibraries);
    // From beside setup.exe, as the plan says, though the installation's SYSTEM folder has them too.
    for (const TPlannedLibrary& library : plan.Libraries)
        EXPECT_NE(log.find(" setup: library " + library.Name + " found at " + product_ + "\\" + library.Name + "\r"),
                  std::string::npos)
            << library.Name;

    // Planned again, the installation's directory exists now and the registry records it: a new
    // installation goes into it as it is, after removing what this one's uninst.inf records, and
    // that file.
    request.RegisteredInstallDir = installDir;
    const TInstallPlan again = BuildInstallPlan(request);
    EXPECT_NE(std::find(again.Notes.begin(), again.Notes.end(),
                        "directory " + installDir +
                            " exists: the wizard asks, and the installation installs into it as it is; its own "
                            "files stay"),
              again.Notes.end());
    std::vector<std::string> recorded;
    for (const TPlannedArchive& archive : plan.Archives)
        for (const TPlannedFile& file : archive.Files) recorded.push_back(file.Path);
    recorded.push_back(installDir + "\\uninst.inf");
    EXPECT_EQ(again.RemovedBefore, recorded);
}

}  // namespace
}  // namespace kor::check
