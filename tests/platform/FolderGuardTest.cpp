// Recognising the folders no installation may take: the textual form every spelling comes to
// (both builds), and under Windows the system's own roots and folders however they are written.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "ZipTestTools.h"  // from tests/archive
#include "platform/FolderGuard.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace kor {
namespace {

// Each spelling is paired with the upper-case form ComparableFolderForm must give it and with
// whether IsVolumeRootForm counts that form as a root. For example, "C:\\..\\.." climbs no higher
// than the drive and stays "C:", and "C:\\Program Files. .\\" loses its trailing dots, spaces and
// separator to become "C:\\PROGRAM FILES".
TEST(FolderGuard, SpellingsOfOneFolderShareOneForm) {
    const struct {
        const char* spelling;
        const char* form;
        bool root;
    } cases[] = {
        {"C:\\", "C:", true},
        {"c:", "C:", true},
        {"C:\\.", "C:", true},
        {"C:\\ ", "C:", true},
        {"C:\\..\\..", "C:", true},
        {"C:/", "C:", true},
        {"\\\\?\\C:\\", "C:", true},
        {"\\\\.\\C:\\", "C:", true},
        {"\\\\server\\share", "\\\\SERVER\\SHARE", true},
        {"\\\\server\\share\\", "\\\\SERVER\\SHARE", true},
        {"\\\\server\\share\\dir\\..", "\\\\SERVER\\SHARE", true},
        {"\\\\?\\UNC\\server\\share\\", "\\\\SERVER\\SHARE", true},
        {"\\\\server", "\\\\SERVER", true},
        {"C:\\Program Files. .\\", "C:\\PROGRAM FILES", false},
        {"C:\\Dir\\.\\Sub\\..", "C:\\DIR", false},
        {"\\\\server\\share\\dir", "\\\\SERVER\\SHARE\\DIR", false},
        {"C:\\Korvelane", "C:\\KORVELANE", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        // The root check is run on the returned form, not on the raw spelling, so a bare
        // "\\\\server" and a share count as roots, while a folder on a share does not.
        EXPECT_EQ(ComparableFolderForm(c.spelling), c.form);
        EXPECT_EQ(IsVolumeRootForm(ComparableFolderForm(c.spelling)), c.root);
    }
}

#ifdef _WIN32
using test::Environment;
using test::ShortName;

TEST(FolderGuard, TheSystemsRootsAndFoldersAreRecognisedHoweverSpelled) {
    // The system folders are read on the running machine, so the cases hold whatever drive and
    // names it uses.
    char windows[MAX_PATH] = {};
    ASSERT_NE(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::string programFiles = Environment("ProgramFiles"), profile = Environment("USERPROFILE");
    ASSERT_FALSE(programFiles.empty());
    ASSERT_FALSE(profile.empty());
    // This makes sure the short-name rows test a spelling that really differs from the long one;
    // if ShortName gave back the same text, they would prove nothing.
    ASSERT_NE(ShortName(programFiles), programFiles);
    // The profiles folder is taken as the text before the last backslash of the user's profile, so
    // a profile at "C:\\Users\\name" gives "C:\\Users".
    const std::string profiles = profile.substr(0, profile.rfind('\\'));
    test::TScratchDir scratch;
    const struct {
        std::string dir;
        TGuardedFolder kind;
    } cases[] = {
        {"C:\\", TGuardedFolder::VolumeRoot},
        {"C:", TGuardedFolder::VolumeRoot},
        {"C:\\.", TGuardedFolder::VolumeRoot},
        {"C:\\ ", TGuardedFolder::VolumeRoot},
        {"\\\\?\\C:\\", TGuardedFolder::VolumeRoot},
        {"\\\\.\\C:\\", TGuardedFolder::VolumeRoot},
        {"\\\\server\\share", TGuardedFolder::VolumeRoot},
        {"\\\\server\\share\\", TGuardedFolder::VolumeRoot},
        {windows, TGuardedFolder::WindowsFolder},
        {std::string(windows) + "\\.", TGuardedFolder::WindowsFolder},
        {ShortName(windows), TGuardedFolder::WindowsFolder},
        {programFiles, TGuardedFolder::ProgramFiles},
        {ShortName(programFiles), TGuardedFolder::ProgramFiles},  // "C:\\PROGRA~1" (Wine hashes its own)
        {"c:\\program files\\", TGuardedFolder::ProgramFiles},
        {profiles, TGuardedFolder::ProfilesFolder},
        {profiles + "\\" + profile.substr(profile.rfind('\\') + 1) + "\\..", TGuardedFolder::ProfilesFolder},
        {profile, TGuardedFolder::UserProfile},
        {profile + ". ", TGuardedFolder::UserProfile},
        {"", TGuardedFolder::None},
        {std::string(windows) + "\\system32", TGuardedFolder::None},
        {programFiles + "\\Korvelane", TGuardedFolder::None},
        {"\\\\server\\share\\dir", TGuardedFolder::None},
        {scratch.Path(), TGuardedFolder::None},
    };
    // A guarded folder is recognised however it is spelled, while a folder inside one (system32, a
    // subfolder of Program Files), the empty string and the scratch folder must all give None.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(GuardedFolderKind(c.dir), c.kind);
    }
}

// A folder that is a link to a guarded one is that folder: a "C:\x" linked to a user's profile
// would otherwise pass as an ordinary folder, and its removal delete the profile.
TEST(FolderGuard, ALinkToAGuardedFolderIsThatFolder) {
    char windows[MAX_PATH] = {};
    ASSERT_NE(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    test::TScratchDir scratch;
    const struct {
        std::string target;
        TGuardedFolder kind;
    } cases[] = {
        {Environment("USERPROFILE"), TGuardedFolder::UserProfile},
        {windows, TGuardedFolder::WindowsFolder},
        {scratch / "plain", TGuardedFolder::None},
    };
    // The "plain" target is created before the loop, so its link points at an existing ordinary
    // folder that must give None.
    CreateDirectoryA((scratch / "plain").c_str(), nullptr);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // Every case gets its own numbered name, "link1", "link2" and so on.
        const std::string link = scratch / ("link" + std::to_string(++n));
        ASSERT_TRUE(test::MakeDirectoryLink(link, c.target));
        EXPECT_EQ(GuardedFolderKind(link), c.kind);
        // The same link followed by a separator must still be taken as its target.
        EXPECT_EQ(GuardedFolderKind(link + "\\"), c.kind);
        // Each link is removed within its own round, before the next case makes another.
        test::RemoveDirectoryLink(link, scratch.Path());
    }
}
#endif

}  // namespace
}  // namespace kor
