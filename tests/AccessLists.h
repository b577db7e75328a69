// Reading a security descriptor back in the tests' own terms: whether its DACL is protected,
// whose it is, and each entry as a well-known SID with its mask and flags (Win32 only).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kor::test {

struct TAccessEntry {
    std::string Who;  // "SYSTEM", "Administrators", "Users" or "other"
    DWORD Mask = 0;
    BYTE Flags = 0;  // OBJECT_INHERIT_ACE, CONTAINER_INHERIT_ACE, INHERITED_ACE, ...
    bool operator==(const TAccessEntry&) const = default;
};

struct TAccessList {
    bool Protected = false;
    std::string Owner;
    std::vector<TAccessEntry> Entries;  // allowing entries; a denying one is "denied"
};

inline std::string WellKnownName(PSID sid) {
    if (!sid) return "none";
    if (IsWellKnownSid(sid, WinLocalSystemSid)) return "SYSTEM";
    if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) return "Administrators";
    if (IsWellKnownSid(sid, WinBuiltinUsersSid)) return "Users";
    return "other";
}

inline TAccessList ReadAccessList(PSECURITY_DESCRIPTOR descriptor) {
    TAccessList list;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor, &control, &revision)) list.Protected = control & SE_DACL_PROTECTED;
    PSID owner = nullptr;
    BOOL defaulted = FALSE, present = FALSE;
    if (GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)) list.Owner = WellKnownName(owner);
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) return list;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) break;
        auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            list.Entries.push_back({WellKnownName(&allowed->SidStart), allowed->Mask, header->AceFlags});
        } else {
            list.Entries.push_back({"denied", 0, header->AceFlags});
        }
    }
    return list;
}

// The protected list as it must be: SYSTEM and Administrators full control, Users read and
// execute (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE), inherited by what a folder holds.
inline std::vector<TAccessEntry> ProtectedEntries(bool folder) {
    const BYTE flags = folder ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    return {{"SYSTEM", FILE_ALL_ACCESS, flags},
            {"Administrators", FILE_ALL_ACCESS, flags},
            {"Users", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, flags}};
}

}  // namespace kor::test
