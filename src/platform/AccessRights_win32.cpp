// The Win32 side of protected access lists, written in SDDL with well-known SIDs only (no
// account names, which are localised) and applied by name with the parent's entries cut off.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "platform/AccessRights.h"
#include "platform/Errors.h"
#include "platform/FolderGuard.h"
#include "platform/Handles.h"

namespace kor {
namespace {

// 0x1200a9: FILE_GENERIC_READ | FILE_GENERIC_EXECUTE. OICI on a folder: every file and folder
// made in it later carries the same three entries.
constexpr wchar_t kFolderSddl[] = L"O:BAD:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
constexpr wchar_t kFileSddl[] = L"O:BAD:PAI(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";

thread_local TScopedAccessSeam* tSeam = nullptr;

// Looked up at run time: the 9x family's advapi32 lacks them, and setup.exe must still load there.
using TConvertSddl = BOOL(WINAPI*)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
using TSetNamedSecurityInfo = DWORD(WINAPI*)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);

template <typename TFunction>
TFunction SecurityFunction(const char* name) {
    return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("advapi32.dll"), name)));
}

std::string SystemErrorText(DWORD code) {
    SetLastError(code);
    return LastSystemErrorText();
}

}  // namespace

TScopedAccessSeam::TScopedAccessSeam(std::function<bool(const std::string& path)> refuse)
    : Refuse(std::move(refuse)), previous_(tSeam) {
    tSeam = this;
}

TScopedAccessSeam::~TScopedAccessSeam() { tSeam = previous_; }

bool WantsProtectedAccess(const std::string& installDir) {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // The 9x family has no access lists on its files.
    if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
    return !LiesInProgramFiles(installDir);
}

bool ApplyProtectedAccess(const std::string& path, TAccessTarget target, std::string& errorText) {
    const auto convert = SecurityFunction<TConvertSddl>("ConvertStringSecurityDescriptorToSecurityDescriptorW");
    const auto setNamed = SecurityFunction<TSetNamedSecurityInfo>("SetNamedSecurityInfoA");
    if (!convert || !setNamed) {
        errorText = SystemErrorText(ERROR_CALL_NOT_IMPLEMENTED);
        return false;
    }
    TLocalMemory descriptor;
    {
        PSECURITY_DESCRIPTOR made = nullptr;
        if (!convert(target == TAccessTarget::Folder ? kFolderSddl : kFileSddl, SDDL_REVISION_1, &made, nullptr)) {
            errorText = LastSystemErrorText();
            return false;
        }
        descriptor.Reset(made);
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor.Get(), &present, &dacl, &defaulted) ||
        !GetSecurityDescriptorOwner(descriptor.Get(), &owner, &defaulted)) {
        errorText = LastSystemErrorText();
        return false;
    }
    const DWORD information =
        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
    if (TScopedAccessSeam* seam = tSeam) {
        const auto* bytes = static_cast<const unsigned char*>(descriptor.Get());
        seam->Applied.push_back({path, information, {bytes, bytes + GetSecurityDescriptorLength(descriptor.Get())}});
        if (seam->Refuse && seam->Refuse(path)) {
            errorText = SystemErrorText(ERROR_ACCESS_DENIED);
            return false;
        }
        return true;
    }
    std::string name = path;  // the call takes a writable buffer
    const DWORD result = setNamed(name.data(), SE_FILE_OBJECT, information, owner, nullptr, dacl, nullptr);
    if (result == ERROR_SUCCESS) return true;
    errorText = SystemErrorText(result);
    return false;
}

}  // namespace kor
