// Program groups and their shortcuts.
#include "shell/PgrTools.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <exception>
#include <optional>
#include <utility>

#include "platform/AppWindow.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/FileTree.h"
#include "platform/Handles.h"
#include "platform/LogFiles.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"
#include "shell/LinkItem.h"

namespace kor {

namespace {

constexpr char kShellFolders[] = "\\Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string HResultText(HRESULT hr) {
    wchar_t* buffer = nullptr;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    TLocalMemory owned(buffer);
    std::string text;
    if (length > 0 && buffer) text = std::string(TrimControl(WideToUtf8(std::wstring_view(buffer, length))));
    char code[16];
    wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
    return text.empty() ? std::string("COM error ") + code : text + " (" + code + ")";
}

std::wstring AnsiToWide(const std::string& ansi) { return Utf8ToWide(AnsiToUtf8(ansi)); }

TComPtr<IShellLinkA> CreateShellLink(HRESULT& hr) {
    TComPtr<IShellLinkA> link;
    hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid());
    return link;
}

// Sets the link's fields from the item, stopping at the first call that fails: its result, or
// S_OK.
[[nodiscard]] HRESULT FillLink(IShellLinkA& link, const TLinkItem& item) {
    HRESULT hr = link.SetArguments(item.Arguments.c_str());
    if (SUCCEEDED(hr)) hr = link.SetPath(item.Target.c_str());
    if (SUCCEEDED(hr)) hr = link.SetWorkingDirectory(LinkWorkingDirectory(item.Target).c_str());
    if (SUCCEEDED(hr)) hr = link.SetIconLocation(item.IconFile.c_str(), 0);
    if (SUCCEEDED(hr)) hr = link.SetDescription(item.Description.c_str());
    return FAILED(hr) ? hr : S_OK;
}

// The shortcut file of an item (in the "|" field form) in the folder; empty, and logged, when
// the item's name would lead out of the folder.
std::string ShortcutFileOf(const std::string& folder, const std::string& text) {
    const TLinkItem item = SplitLinkItem(text);
    if (IsSafeLinkName(item.Name)) return LinkFileName(folder, item);
    Log(" shortcut not deleted, its name leads out of the group folder: " + item.Name);
    return {};
}

// Deletes the items' shortcuts in the folder, then the folder when nothing else is in it. The
// folder may be a shared one chosen as the group ("Accessories", "Startup") or one the user had
// before under the group's name: every other shortcut or file in it belongs to another product or
// to the user, stays, and is named in the log. A folder that is a link is left as it stands.
// False when a shortcut or the emptied folder could not be deleted.
bool DeleteShortcutsAndEmptyFolder(const std::string& folder, const std::vector<std::string>* items) {
    if (IsLink(folder)) {
        Log(" program group folder is a link, left: " + folder);
        return true;
    }
    bool ok = true;
    if (items) {
        for (const std::string& text : *items) {
            const std::string file = ShortcutFileOf(folder, text);
            if (!file.empty() && FileExists(file)) ok = DeleteAnyFile(file) && ok;
        }
    }
    const std::vector<TDirEntry> left = ListDirectory(folder);
    if (!left.empty()) {
        for (const TDirEntry& entry : left)
            Log(" not ours, left in the program group folder: " + folder + "\\" + entry.Name);
        return ok;
    }
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryOrLink(folder) && ok;
}

std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH * 2] = {};
    DWORD length = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// True when folder lies strictly below parent (both resolved to full paths).
bool StrictlyBelow(const std::string& folder, const std::string& parent) {
    std::string full = FullPath(folder);
    std::string base = FullPath(parent);
    if (full.empty() || base.empty()) return false;
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    if (base.back() != '\\') base += '\\';
    return full.size() > base.size() && SameNameAsciiCase(std::string_view(full).substr(0, base.size()), base);
}

}  // namespace

bool DealProgramGroup(std::uint8_t task, const std::string& groupName, const std::vector<std::string>* items,
                      bool desktop, std::string& errorText, std::vector<std::string>* made) {
    TDealProgramGroupThread thread;
    thread.Task = task;
    thread.Items = items;
    thread.GroupName = groupName;
    thread.Desktop = desktop;
    thread.Execute();
    errorText = thread.ErrorText;
    if (made) *made = std::move(thread.Made);
    return thread.TaskOk;
}

std::string StartupFolderName() {
    std::optional<std::string> folder;
    TRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kShellFolders)) folder = key.ReadString("Common Startup");
    if (!folder && key.Open(HKEY_CURRENT_USER, kShellFolders)) folder = key.ReadString("Startup");
    if (!folder) return {};
    std::size_t slash = folder->rfind('\\');
    return slash == std::string::npos ? *folder : folder->substr(slash + 1);
}

void PrepareShellLinks() {
    HRESULT ignored;
    CreateShellLink(ignored);
}

void TDealProgramGroupThread::Execute() {
    Synchronize([this] { DoTask(); });
}

void TDealProgramGroupThread::SetError(const std::string& text) {
    if (!TaskOk) return;
    ErrorText = text;
    TaskOk = false;
}

void TDealProgramGroupThread::DoTask() {
    TaskOk = true;
    try {
        switch (Task) {
        case gtCreate: CreateGroup(); break;
        case gtDeleteGroup: DeleteGroup(); break;
        case gtDeleteShortcuts: DeleteShortcuts(); break;
        default: SetError("Неизвестное задание по изменению программной группы");
        }
    } catch (const std::exception& e) {
        SetError("Ошибка при изменении программной группы \r\n" + std::string(e.what()));
    }
}

std::string TDealProgramGroupThread::GroupFolder() {
    std::string folder;
    parent_.clear();
    try {
        std::optional<std::string> read;
        TRegKey key;
        if (key.Open(HKEY_LOCAL_MACHINE, kShellFolders))
            read = key.ReadString(Desktop ? "Common Desktop" : "Common Programs");
        if (!read) {
            key.Close();
            if (key.Open(HKEY_CURRENT_USER, kShellFolders)) read = key.ReadString(Desktop ? "Desktop" : "Programs");
        }
        if (read) {
            folder = *read;
            parent_ = folder;
            if (folder.empty() || folder.back() != '\\') folder += '\\';
        }
        folder += GroupName;
    } catch (const std::exception& e) {
        SetError("Ошибка при определении каталога программной группы \r\n" + std::string(e.what()));
    }
    return folder;
}

bool TDealProgramGroupThread::CreateGroup() {
    std::string folder = GroupFolder();
    if (TaskOk && !ForceDirectories(folder))
        SetError("Ошибка при создании программной группы " + AnsiToUtf8(GroupName));
    if (!TaskOk || !Items) return TaskOk;
    for (const std::string& text : *Items) {
        TLinkItem item = SplitLinkItem(text);
        if (!IsSafeLinkName(item.Name)) {
            Log(" shortcut not created, its name leads out of the group folder: " + item.Name);
            continue;
        }
        HRESULT hr;
        TComPtr<IShellLinkA> link = CreateShellLink(hr);
        TComPtr<IPersistFile> file;
        if (SUCCEEDED(hr)) hr = link->QueryInterface(IID_IPersistFile, file.PutVoid());
        if (FAILED(hr)) {
            SetError("Ошибка при добавлении программного элемента " + AnsiToUtf8(item.Name) + "\r\n" + HResultText(hr));
            break;
        }
        std::string path = LinkFileName(folder, item);
        hr = FillLink(*link.Get(), item);
        if (FAILED(hr)) {
            SetError("Ошибка при добавлении программного элемента " + AnsiToUtf8(item.Name) + "\r\n" + HResultText(hr));
            continue;
        }
        if (file->Save(AnsiToWide(path).c_str(), FALSE) == S_OK)
            Made.push_back(text);
        else
            SetError("Error creation file " + AnsiToUtf8(path));
    }
    return TaskOk;
}

void TDealProgramGroupThread::DeleteShortcuts() {
    std::string folder = GroupFolder();
    if (!TaskOk || !Items) return;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    for (const std::string& text : *Items) {
        const std::string file = ShortcutFileOf(folder, text);
        if (!file.empty() && FileExists(file) && !DeleteFileA(file.c_str())) {
            SetError("Ошибка при удалении ссылки. Не найдена ссылка " +
                     AnsiToUtf8(GroupName + "\\" + SplitLinkItem(text).Name));
            break;
        }
    }
}

void TDealProgramGroupThread::DeleteGroup() {
    std::string folder = GroupFolder();
    if (!TaskOk) return;
    // Only a folder strictly below the Programs folder or the desktop is ours to delete: an
    // empty or climbing group name, or no recorded parent (a name relative to the current
    // directory), would delete something else.
    if (parent_.empty() || !StrictlyBelow(folder, parent_)) {
        Log(" program group folder not deleted: " + folder);
        return;
    }
    if (DirectoryExists(folder) && !DeleteShortcutsAndEmptyFolder(folder, Items))
        SetError("Ошибка при удалении программной группы " + AnsiToUtf8(GroupName));
}

}  // namespace kor
