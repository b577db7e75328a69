// Where the installer's libraries come from, as Windows would load them: a product library is
// taken only from the installer's own folders, by its full path; a DLL of the same name planted
// in the current directory or in a folder on the PATH is never loaded, nor is a run-time
// package planted there; a name holding a path is refused; and a library whose own dependency
// lies beside it loads even with the process's DLL directories restricted to the system's.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LibsFixture.h"
#include "engine/Steps.h"
#include "libs/Instload.h"
#include "model/LibraryPlaces.h"
#include "platform/AppWindow.h"
#include "platform/LogFiles.h"
#include "shell/ShellTestSupport.h"

namespace kor::test {

namespace {

constexpr char kProduct[] = "kor_libpath_product.dll";

std::vector<std::string> Logged;
void KORLIB_CALL TestLog(const char* text) { Logged.push_back(text); }

class LibraryPath : public TLibsTest {
protected:
    void SetUp() override {
        TLibsTest::SetUp();
        marker_ = *dir_ / "marker.txt";
        ASSERT_TRUE(SetEnvironmentVariableA("KOR_LIBPATH_MARKER", marker_.c_str()));
        for (const char* folder : {"inst", "inst\\SYSTEM", "inst\\USER", "onpath"})
            ASSERT_TRUE(CreateDirectoryA((*dir_ / folder).c_str(), nullptr)) << folder;
        // What someone else put where the system's own search would look: the current
        // directory (the scratch directory, made current by CopyBuilt) and a folder in front of
        // the PATH.
        for (const char* name : {kProduct, kContainerPackageName}) {
            CopyBuilt(KOR_LIBPATH_MARKER_DLL, name);
            CopyBuilt(KOR_LIBPATH_MARKER_DLL, std::string("onpath\\") + name);
        }
        ASSERT_TRUE(SetEnvironmentVariableA("Path", ((*dir_ / "onpath") + ";" + ProcessPath()).c_str()));
    }
    void TearDown() override {
        SetEnvironmentVariableA("KOR_LIBPATH_MARKER", nullptr);
        TLibsTest::TearDown();
    }

    // The paths of the planted DLLs that were loaded.
    std::vector<std::string> PlantedLoaded() const {
        if (GetFileAttributesA(marker_.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
        return SplitLines(ReadFile(marker_));
    }

    std::string marker_;
    TSavedProcessPath path_;  // given back before the scratch directory goes
};

// A removal as the installed system's setup.exe runs it: the program's folder (the test
// program's, found from its module name) has no copy, the installation's SYSTEM folder has the
// real one. The whole libraries' step runs, the run-time package included.
TEST_F(LibraryPath, TheInstallationsLibraryIsLoadedNeverOnePlantedInTheCurrentDirectoryOrOnThePath) {
    CopyLibrary(std::string("inst\\SYSTEM\\") + kProduct);
    TApplicationWindow window;
    AppLog = std::make_unique<TLogFile>();
    AppLog->FormatString = false;
    AppLog->WriteHeader = false;
    AppLog->SetFileName(*dir_ / "korinst.log");
    TInstallChoices choices;
    choices.InstallDir = *dir_ / "inst";
    Add(choices.RemoveTree, 1, "Product", kProduct);
    TStepContext context(choices, Messages);
    Messages = TScriptedMessages();
    TLibraryRunResult result;
    {
        TWorker engine([&] { result = RunLibraries(context, 2); });
        ASSERT_TRUE(engine.Wait());
    }
    const std::vector<std::string> log = SplitLines(ReadFile(*dir_ / "korinst.log"));
    AppLog.reset();

    EXPECT_EQ(PlantedLoaded(), std::vector<std::string>{});
    EXPECT_TRUE(result.Result);
    EXPECT_TRUE(Messages.Shown.empty());
    // The real library ran the protocol, from the installation's SYSTEM folder.
    const std::vector<std::string> record = Record();
    EXPECT_NE(std::find(record.begin(), record.end(), std::string(kProduct) + " SetIUGRegim(2)"), record.end());
    const std::string found =
        std::string(" setup: library ") + kProduct + " found at " + (*dir_ / "inst\\SYSTEM\\") + kProduct;
    EXPECT_NE(std::find(log.begin(), log.end(), found), log.end());
}

// The same library named with a path, or a stream, is refused before anything is loaded, with
// the mode's message in the language chosen and the English text in the log.
TEST_F(LibraryPath, ANameHoldingAPathIsRefused) {
    const std::string planted = std::string("onpath\\") + kProduct;
    const std::string names[] = {planted, std::string("onpath/") + kProduct, *dir_ / planted,
                                 std::string(kProduct) + ":stream"};
    struct {
        std::uint8_t Mode, Language;
        std::string Shown;
    } cases[] = {
        {1, 0,
         "содержит путь (\\, / или :), а библиотека указывается только именем файла. Инсталляция будет прервана."},
        {2, 0,
         "содержит путь (\\, / или :), а библиотека указывается только именем файла. Деинсталляция будет прервана."},
        {1, 1, "holds a path (\\, / or :); a library is named by its file name alone. Installation will be aborted."},
        {2, 1, "holds a path (\\, / or :); a library is named by its file name alone. Uninstallation will be aborted."},
    };
    for (const std::string& name : names)
        for (const auto& c : cases) {
            SCOPED_TRACE(name + " " + c.Shown);
            Logged.clear();
            tree_.DeleteChildren();
            Add(tree_, 1, "Product", name);
            Messages = TScriptedMessages();
            TDllLoader loader(Messages);
            loader.Tree = &tree_;
            loader.SetMode(c.Mode);
            loader.Language = c.Language;
            loader.LogProc = TestLog;
            loader.SearchFolders = LibraryFolders(dir_->Path(), *dir_ / "inst");
            EXPECT_FALSE(loader.LoadDlls());
            EXPECT_EQ(loader.RecordCount(), 0);
            ASSERT_EQ(Messages.Shown.size(), 1u);
            EXPECT_EQ(Messages.Shown[0].Text.find(c.Shown), Messages.Shown[0].Text.size() - c.Shown.size());
            EXPECT_NE(Messages.Shown[0].Text.find(name), std::string::npos);
            EXPECT_EQ(Messages.Shown[0].Flags, 0x2010u);
            const std::string english = std::string(" The library name ") + name + " holds a path";
            EXPECT_TRUE(std::any_of(Logged.begin(), Logged.end(),
                                    [&](const std::string& line) { return line.rfind(english, 0) == 0; }));
        }
    EXPECT_EQ(PlantedLoaded(), std::vector<std::string>{});
}

// The installer's start-up leaves only the system folder in the default DLL search; a library
// loaded by its full path still finds its own dependency beside it, and only there.
TEST_F(LibraryPath, ALibrarysDependencyBesideItLoads) {
    using TSetDefault = BOOL(WINAPI*)(DWORD);
    const auto setDefault = reinterpret_cast<TSetDefault>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    ASSERT_NE(setDefault, nullptr);
    ASSERT_TRUE(setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32));
    const std::string dep = "kor_libpath_dep.dll";
    CopyBuilt(KOR_LIBPATH_USER_DLL, "inst\\USER\\kor_libpath_user.dll");
    CopyBuilt(KOR_LIBPATH_DEP_DLL, "inst\\USER\\" + dep);
    CopyBuilt(KOR_LIBPATH_MARKER_DLL, dep);  // a planted dependency in the current directory
    Add(tree_, 1, "User", "kor_libpath_user.dll");
    Messages = TScriptedMessages();
    TDllLoader loader(Messages);
    loader.Tree = &tree_;
    loader.SetMode(1);
    loader.SearchFolders = LibraryFolders(dir_->Path(), *dir_ / "inst");
    ASSERT_TRUE(loader.LoadDlls());
    ASSERT_EQ(loader.RecordCount(), 1);
    using TValue = int (*)();
    const auto value = reinterpret_cast<TValue>(
        reinterpret_cast<void*>(GetProcAddress(loader.GetRecord(0)->LibHandle.Get(), "KorLibpathUserValue")));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 43);
    char module[MAX_PATH] = {};
    GetModuleFileNameA(GetModuleHandleA(dep.c_str()), module, MAX_PATH);
    EXPECT_EQ(std::string(module), *dir_ / ("inst\\USER\\" + dep));
    EXPECT_EQ(PlantedLoaded(), std::vector<std::string>{});
    EXPECT_TRUE(Messages.Shown.empty());
    loader.UNLOADDLLS();
}

}  // namespace

}  // namespace kor::test
