// The directory dialog.
#include "wizard/SelDir.h"

#include <windows.h>

#include <algorithm>

#include "platform/AppWindow.h"
#include "platform/FileIO.h"
#include "platform/Handles.h"
#include "platform/Messages.h"
#include "platform/TextConv.h"
#include "platform/TextUtil.h"
#include "wizard/WizardIds.h"

namespace kor {

namespace {

char UpperDrive(char c) { return UpperAsciiChar(c); }

// Drops one trailing backslash, so "C:\" becomes "C:" and "C:\Games\" becomes "C:\Games". An empty
// path stays empty.
std::string WithoutTrailing(const std::string& path) {
    return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

// The subfolders of dir, sorted; nothing when it cannot be read (false).
bool Subfolders(const std::string& dir, std::vector<std::string>& names) {
    WIN32_FIND_DATAA found{};
    TFindHandle find(FindFirstFileA((IncludeTrailingBackslash(dir) + "*").c_str(), &found));
    // A folder with no entries at all reports ERROR_FILE_NOT_FOUND, and that counts as readable
    // and empty. Any other failure, such as a drive with no medium, returns false.
    if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find.Get(), &found));
    // Sorted by the ASCII upper-case form of each name, so "apps" comes before "Bin" whatever the
    // letters' case.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return UpperAscii(a) < UpperAscii(b); });
    return true;
}

}  // namespace

// SelectDirectory compares this result with kIdOk.
int TDirSelectDlg::ShowModal(HWND owner) { return static_cast<int>(RunModal(IDD_DIRSELECT, owner)); }

void TDirSelectDlg::Created() {
    // The dialog's own buttons and the standard IDOK/IDCANCEL (Enter and Escape) end the dialog
    // with the same two results.
    OnClick(IDC_DS_BUTTON1, [this] { EndModal(kIdOk); });
    OnClick(IDOK, [this] { EndModal(kIdOk); });
    OnClick(IDC_DS_BUTTON2, [this] { EndModal(kIdCancel); });
    OnClick(IDCANCEL, [this] { EndModal(kIdCancel); });
    OnCommand(IDC_DS_DRIVES, CBN_SELCHANGE, [this] { DriveChange(); });
    OnCommand(IDC_DS_DIRLIST, LBN_DBLCLK, [this] { DirectoryDoubleClick(); });
    OnCommand(IDC_DS_DIRLIST, LBN_SELCHANGE, [this] {
        // A folder picked with one click is the one OK takes; a double click opens it.
        LRESULT index = SendDlgItemMessageW(Handle(), IDC_DS_DIRLIST, LB_GETCURSEL, 0, 0);
        // The bounds check also rejects LB_ERR (-1), which comes back when nothing is selected.
        if (index >= 0 && static_cast<std::size_t>(index) < itemPaths_.size()) directory_ = itemPaths_[index];
    });

    HWND drives = Item(IDC_DS_DRIVES);
    char buffer[512] = {};
    // The buffer receives a list of roots such as "C:\", each ending in a null, with an empty
    // string at the end. The loop stops at that empty string or after n bytes, and a return of 0
    // adds no drives.
    DWORD n = GetLogicalDriveStringsA(sizeof buffer, buffer);
    for (const char* p = buffer; n && p < buffer + n && *p; p += strlen(p) + 1) {
        // Each drive appears as its letter and colon, for example "C:", upper-cased.
        std::wstring letter = Utf8ToWide(std::string(1, UpperDrive(p[0])) + ":");
        SendMessageW(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(letter.c_str()));
    }
    const std::string start = CurrentDirectory();
    // The drive is preselected only when the start directory begins with a letter and a colon. A
    // UNC start leaves the combo box unselected and lastDrive_ at 0.
    if (start.size() >= 2 && start[1] == ':') {
        lastDrive_ = UpperDrive(start[0]);
        std::wstring letter = Utf8ToWide(std::string(1, lastDrive_) + ":");
        SendMessageW(drives, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(letter.c_str()));
    }
    OpenDirectory(start);
}

bool TDirSelectDlg::OpenDirectory(const std::string& dir) {
    std::vector<std::string> names;
    // The folders are read before anything changes, so an unreadable dir leaves the list,
    // directory_ and the process's current directory as they were.
    if (dir.empty() || !Subfolders(dir, names)) return false;
    SetCurrentDirectoryA(dir.c_str());
    // A three-character root is normalised, so "D:/" becomes "D:\". Every other path is kept as
    // given.
    directory_ = dir.size() == 3 && dir[1] == ':' ? dir.substr(0, 2) + "\\" : dir;
    HWND list = Item(IDC_DS_DIRLIST);
    // Redraw stays off while the list is rebuilt and is switched back on, with a repaint, at the
    // end.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    itemPaths_.clear();
    // The chain from the drive's root down to the directory, then its subfolders, indented.
    std::vector<std::string> chain;
    std::string path = WithoutTrailing(directory_);
    // Splits at each backslash. "C:\Program Files\App" gives the chain "C:", "C:\Program Files",
    // "C:\Program Files\App", and a root gives "C:" alone.
    for (std::size_t slash = path.find('\\');; slash = path.find('\\', slash + 1)) {
        chain.push_back(slash == std::string::npos ? path : path.substr(0, slash));
        if (slash == std::string::npos) break;
    }
    int depth = 0;
    int current = 0;
    auto add = [&](const std::string& shown, const std::string& full, int level) {
        // Two spaces of indent per level. The ANSI name goes through UTF-8 to UTF-16 for the wide
        // list message.
        std::wstring text = std::wstring(static_cast<std::size_t>(level) * 2, L' ') + Utf8ToWide(AnsiToUtf8(shown));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        itemPaths_.push_back(full);
    };
    for (std::size_t i = 0; i < chain.size(); ++i) {
        // The root item gets its backslash back ("C:\") so that opening it means the root, not the
        // drive's current directory. Deeper items show only their last name.
        const std::string full = i == 0 ? chain[0] + "\\" : chain[i];
        const std::string shown = i == 0 ? chain[0] + "\\" : chain[i].substr(chain[i].rfind('\\') + 1);
        // After the loop, current is the index of the last chain item, the directory itself, which
        // becomes the selection.
        current = static_cast<int>(itemPaths_.size());
        add(shown, full, depth++);
    }
    // The subfolders sit one level below the directory, because depth now equals the chain's
    // length.
    for (const std::string& name : names) add(name, IncludeTrailingBackslash(directory_) + name, depth);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(current), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    return true;
}

void TDirSelectDlg::DriveChange() {
    HWND drives = Item(IDC_DS_DRIVES);
    const LRESULT index = SendMessageW(drives, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return;
    wchar_t text[8] = {};
    SendMessageW(drives, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    const char letter = UpperDrive(static_cast<char>(text[0]));
    // Choosing the drive already shown does nothing.
    if (letter == lastDrive_) return;
    lastDrive_ = letter;
    // The drive's own current directory, as the system keeps it.
    char full[MAX_PATH + 1] = {};
    const std::string drive = std::string(1, letter) + ":";
    // "D:" without a backslash resolves to that drive's current directory. If the call fails or
    // the result does not fit, the root "D:\" is used instead.
    DWORD n = GetFullPathNameA(drive.c_str(), sizeof full, full, nullptr);
    std::string dir = n > 0 && n < sizeof full ? std::string(full, n) : drive + "\\";
    // If the drive's current directory cannot be read, the root is tried next. Only when both fail
    // is the error shown, and the list then keeps its previous contents.
    if (!OpenDirectory(dir) && !OpenDirectory(drive + "\\")) {
        const std::string shown(1, letter);
        reporter_.Bilingual("Ошибка чтения диска " + shown + ":", "Drive " + shown + ": reading error", "", kMbOk);
    }
}

void TDirSelectDlg::DirectoryDoubleClick() {
    const LRESULT index = SendDlgItemMessageW(Handle(), IDC_DS_DIRLIST, LB_GETCURSEL, 0, 0);
    // A chain item climbs up to that ancestor, and a subfolder item goes down into it.
    if (index >= 0 && static_cast<std::size_t>(index) < itemPaths_.size()) OpenDirectory(itemPaths_[index]);
}

bool SelectDirectory(std::string& dir, TReporter& reporter) {
    bool chosen = false;
    // The dialog is built, shown and destroyed on the UI thread through Synchronize. dir is
    // written only on OK, so on Cancel it keeps the caller's value and the result is false.
    Synchronize([&] {
        TDirSelectDlg dialog(reporter);
        if (dialog.ShowModal(ApplicationWindow()) != kIdOk) return;
        dir = dialog.Directory();
        chosen = true;
    });
    return chosen;
}

}  // namespace kor
