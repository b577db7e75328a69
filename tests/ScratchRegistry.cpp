// The scratch registry of the tests.
#include "ScratchRegistry.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <stdexcept>

#include "platform/Registry.h"

namespace kor::test {

namespace {

// The scratch keys live under the real HKEY_CURRENT_USER, opened before any redirect.
HKEY CreateKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    // KEY_ALL_ACCESS lets the same handle serve as an override target and as a key for writing
    // values. Any failure throws, so the caller never receives a null key.
    LONG result =
        RegCreateKeyExA(root, RegistryPath(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) throw std::runtime_error("cannot create registry key " + path);
    return key;
}

}  // namespace

// The process id in the path keeps test programs running side by side in separate scratch trees.
TScratchRegistry::TScratchRegistry() : scratchPath_("Software\\KorTest\\" + std::to_string(GetCurrentProcessId())) {
    // Both scratch keys are created under the real HKEY_CURRENT_USER before either override. After
    // the override, that name refers to user_, so creating them later would nest them inside the
    // scratch tree.
    machine_.Reset(CreateKey(HKEY_CURRENT_USER, scratchPath_ + "\\HKLM"));
    user_.Reset(CreateKey(HKEY_CURRENT_USER, scratchPath_ + "\\HKCU"));
    // If either override fails, both are undone before the test fails, so the registry is never
    // left half-redirected. ADD_FAILURE marks the test failed even if a caller catches the
    // exception.
    if (RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine_.Get()) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_CURRENT_USER, user_.Get()) != ERROR_SUCCESS) {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        ADD_FAILURE() << "the registry could not be redirected to scratch keys";
        throw std::runtime_error("the registry could not be redirected to scratch keys");
    }
}

TScratchRegistry::~TScratchRegistry() {
    // The overrides must be undone first. Only then does HKEY_CURRENT_USER refer to the real key
    // again, so the scratch tree can be closed and deleted from there.
    EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, nullptr), ERROR_SUCCESS);
    machine_.Reset();
    user_.Reset();
    EXPECT_TRUE(DeleteRegistryTree(HKEY_CURRENT_USER, scratchPath_));
}

void TScratchRegistry::SetAccess(HKEY root, const std::string& path, const char* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    TRegKey key;
    const bool opened = key.Open(root, path, WRITE_DAC);
    // The value -1 stands in when the key could not be opened, so only the ASSERT_TRUE(opened)
    // below reports that case.
    const LONG result = opened ? RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor) : -1;
    // The descriptor is freed before the assertions, because a failing ASSERT returns from this
    // function at once.
    LocalFree(descriptor);
    ASSERT_TRUE(opened) << path;
    ASSERT_EQ(result, ERROR_SUCCESS);
}

void TScratchRegistry::SetString(HKEY root, const std::string& path, const std::string& name,
                                 const std::string& value) {
    TRegKeyHandle key(CreateKey(root, path));
    LONG result = RegSetValueExA(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
    if (result != ERROR_SUCCESS) throw std::runtime_error("cannot write registry value " + name);
}

std::string TScratchRegistry::GetString(HKEY root, const std::string& path, const std::string& name) {
    TRegKey key;
    if (!key.Open(root, path)) return "<missing>";
    // "<missing>" covers both a missing key and a missing value, so tests cannot tell the two
    // apart.
    return key.ReadString(name).value_or("<missing>");
}

}  // namespace kor::test
