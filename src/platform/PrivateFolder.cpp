// The private folder: made with its access list at creation (nobody else has a moment in which
// to open it), then opened as itself, not followed if it is a link, and checked.
#include "platform/PrivateFolder.h"

#include <windows.h>
#include <sddl.h>

#include <memory>

#include "platform/Errors.h"
#include "platform/FileTree.h"
#include "platform/Handles.h"
#include "platform/RandomName.h"
#include "platform/TextConv.h"

namespace kor {
namespace {

// "D:P" keeps the folder from inheriting the temporary folder's entries (in the Windows
// temporary folder, users may create and read what others leave there).
TLocalMemory OwnersOnlyDescriptor() {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
        // The 9x family has no users and no access lists: a name nobody knows is all there is.
        if (GetLastError() == ERROR_CALL_NOT_IMPLEMENTED) return TLocalMemory();
        throw EOSError("Cannot read the process's user: " + LastSystemErrorText());
    }
    TKernelHandle token(rawToken);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::unique_ptr<unsigned char[]> user(new unsigned char[size > 0 ? size : 1]);
    if (!GetTokenInformation(token.Get(), TokenUser, user.get(), size, &size))
        throw EOSError("Cannot read the process's user: " + LastSystemErrorText());
    char* rawSid = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &rawSid))
        throw EOSError("Cannot read the process's user: " + LastSystemErrorText());
    TLocalMemory sid(rawSid);
    const std::string sddl = std::string("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;") + rawSid + ")";
    PSECURITY_DESCRIPTOR rawDescriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1, &rawDescriptor, nullptr))
        throw EOSError("Cannot make an access list: " + LastSystemErrorText());
    return TLocalMemory(rawDescriptor);
}

}  // namespace

TPrivateFolder::TPrivateFolder(const std::string& parent, const std::string& prefix) {
    TLocalMemory descriptor = OwnersOnlyDescriptor();
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.Get(), FALSE};
    const std::string base = IncludeTrailingBackslash(parent) + prefix;
    for (int attempt = 0; path_.empty(); ++attempt) {
        const std::string candidate = base + RandomHex(8);
        if (CreateDirectoryA(candidate.c_str(), descriptor ? &attributes : nullptr)) {
            path_ = candidate;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS || attempt >= 16) {
            throw EOSError("Cannot create \"" + AnsiToUtf8(candidate) + "\": " + LastSystemErrorText());
        }
    }
    // Not shared for deletion: while it is open, the folder cannot be renamed away and another
    // put in its place. No delete access of its own either: a program started in the folder
    // opens it as its current directory without sharing deletion.
    handle_.Reset(CreateFileA(path_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle_) throw EOSError("Cannot open \"" + AnsiToUtf8(path_) + "\": " + LastSystemErrorText());
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD named = GetFileAttributesA(path_.c_str());
    if (!GetFileInformationByHandle(handle_.Get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        ((info.dwFileAttributes | named) & FILE_ATTRIBUTE_REPARSE_POINT)) {
        handle_.Reset();
        throw EInOutError("\"" + AnsiToUtf8(path_) + "\" is not a plain directory: not used");
    }
}

TPrivateFolder::~TPrivateFolder() { Remove(); }

bool TPrivateFolder::Remove() {
    if (!handle_) return false;
    for (const TDirEntry& entry : ListDirectory(path_)) {
        const std::string child = path_ + "\\" + entry.Name;
        if (entry.Directory && !entry.Link)
            DeleteTree(child);
        else if (entry.Directory)
            RemoveDirectoryOrLink(child);
        else
            DeleteAnyFile(child);
    }
    // Only now let go: nobody but this user, the Administrators and SYSTEM could put anything
    // else at the name, and a link there would lose only itself.
    handle_.Reset();
    return RemoveDirectoryA(path_.c_str()) != FALSE;
}

}  // namespace kor
