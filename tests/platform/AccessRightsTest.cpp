// Protected access lists under Wine: which installations want them, the descriptor that is
// handed to the system (read back entry by entry: Wine keeps no file descriptors, so the
// descriptor is seen through the seam), a real application by name, and a replacing save that
// protects its file before any content is in it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../AccessLists.h"
#include "TestSupport.h"
#include "platform/AccessRights.h"
#include "platform/FileIO.h"

namespace kor {
namespace {

using test::ProtectedEntries;
using test::ReadAccessList;

using test::Environment;
using test::ShortName;

TEST(ProtectedAccess, WantedOutsideTheProgramFilesFoldersOnly) {
    test::TScratchDir scratch;
    const std::string programFiles = Environment("ProgramFiles");
    const std::string programFilesX86 = Environment("ProgramFiles(x86)");
    ASSERT_FALSE(programFiles.empty());
    struct TCase {
        std::string dir;
        bool wanted;
    };
    std::vector<TCase> cases = {
        {scratch.Path(), true},
        {scratch / "Korvelane", true},
        {"C:\\Korvelane", true},
        {programFiles + "\\Korvelane", false},
        {programFiles + "\\Vendor\\Korvelane\\", false},
        {ShortName(programFiles) + "\\Korvelane", false},
        {"c:\\program files\\.\\Korvelane", false},
        {programFiles + " Old\\Korvelane", true},  // a sibling whose name only starts alike
    };
    // Only 64-bit Windows has a second Program Files folder.
    if (!programFilesX86.empty()) cases.push_back({programFilesX86 + "\\Korvelane", false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(WantsProtectedAccess(c.dir), c.wanted);
    }
}

TEST(ProtectedAccess, TheDescriptorGivesTheThreeWellKnownGroupsTheirRightsAndCutsOffTheParent) {
    for (TAccessTarget target : {TAccessTarget::Folder, TAccessTarget::File}) {
        const bool folder = target == TAccessTarget::Folder;
        SCOPED_TRACE(folder ? "folder" : "file");
        TScopedAccessSeam seam;
        std::string why;
        ASSERT_TRUE(ApplyProtectedAccess("C:\\Inst\\SYSTEM", target, why)) << why;
        ASSERT_EQ(seam.Applied.size(), 1u);
        const TScopedAccessSeam::TApplied& applied = seam.Applied[0];
        EXPECT_EQ(applied.Path, "C:\\Inst\\SYSTEM");
        // The list replaces what the parent would hand down, and the owner is set with it.
        EXPECT_EQ(applied.Information,
                  static_cast<std::uint32_t>(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                             PROTECTED_DACL_SECURITY_INFORMATION));
        std::vector<unsigned char> bytes = applied.Descriptor;
        ASSERT_TRUE(IsValidSecurityDescriptor(bytes.data()));
        const test::TAccessList list = ReadAccessList(bytes.data());
        EXPECT_TRUE(list.Protected);
        EXPECT_EQ(list.Owner, "Administrators");
        EXPECT_EQ(list.Entries, ProtectedEntries(folder));
    }
}

TEST(ProtectedAccess, IsAppliedByNameAndARefusalCarriesTheReason) {
    test::TScratchDir scratch;
    ASSERT_TRUE(ForceDirectories(scratch / "SYSTEM"));
    std::string why;
    EXPECT_TRUE(ApplyProtectedAccess(scratch / "SYSTEM", TAccessTarget::Folder, why)) << why;
    EXPECT_TRUE(why.empty());
    EXPECT_FALSE(ApplyProtectedAccess(scratch / "missing", TAccessTarget::Folder, why));
    EXPECT_FALSE(why.empty());

    TScopedAccessSeam refusing([](const std::string& path) { return path.ends_with("USER"); });
    why.clear();
    EXPECT_TRUE(ApplyProtectedAccess(scratch / "SYSTEM", TAccessTarget::Folder, why));
    EXPECT_FALSE(ApplyProtectedAccess(scratch / "USER", TAccessTarget::Folder, why));
    EXPECT_FALSE(why.empty());
}

// The replacing save protects the file beside the target before the move, so the record never
// carries the folder's list; a refused list is reported and the records are still saved.
TEST(ProtectedAccess, AProtectedSaveProtectsTheFileBesideTheTargetAndAlwaysSaves) {
    test::TScratchDir scratch;
    const std::string target = scratch / "uninst.inf";
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "applied");
        TScopedAccessSeam seam([&](const std::string&) { return refused; });
        TSaveAccess access;
        access.Protect = true;
        ReplaceFileContent(target, refused ? "second" : "first", &access);
        EXPECT_EQ(test::ReadFile(target), refused ? "second" : "first");
        EXPECT_FALSE(FileExists(scratch / "uninst.$$$"));
        ASSERT_EQ(seam.Applied.size(), 1u);
        EXPECT_EQ(seam.Applied[0].Path, scratch / "uninst.$$$");
        EXPECT_EQ(ReadAccessList(seam.Applied[0].Descriptor.data()).Entries, ProtectedEntries(false));
        EXPECT_EQ(access.ProtectionError.empty(), !refused) << access.ProtectionError;
    }
    TScopedAccessSeam seam;
    ReplaceFileContent(target, "plain");
    TSaveAccess inherited;
    ReplaceFileContent(target, "plain again", &inherited);
    EXPECT_TRUE(seam.Applied.empty());
    EXPECT_EQ(test::ReadFile(target), "plain again");
}

}  // namespace
}  // namespace kor
