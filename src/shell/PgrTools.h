// Program groups: the folder of a group under the Programs folder or on the desktop, and the
// shell shortcuts (.lnk) in it. All shell and file work runs on the UI thread, handed over by
// a short-lived thread while the caller waits (Win32 only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kor {

enum TProgramGroupTask : std::uint8_t { gtCreate = 0, gtDeleteGroup = 1, gtDeleteShortcuts = 2 };

// Runs the task on the group: create the folder and the items' shortcuts in it, delete the
// items' shortcuts and then the folder when nothing else is left in it, or delete the items'
// shortcuts only. No other shortcut of the folder is touched: a group may be a shared folder.
// items (texts in the "|" field form; the name is all a deletion reads) may be null.
// desktop places the group on the desktop instead of under the Programs folder. True when
// everything succeeded; otherwise errorText holds the first error's text. made, when given,
// receives the items whose shortcut was created.
bool DealProgramGroup(std::uint8_t task, const std::string& groupName, const std::vector<std::string>* items,
                      bool desktop, std::string& errorText, std::vector<std::string>* made = nullptr);

// The shortcut that continues an installation after a restart: placed in the Startup folder
// (a group under the Programs folder) before the restart, removed by name at the next start.
inline constexpr char kContinuationShortcutName[] = "continue KOR Setup";

// The Startup folder's own name (e.g. "Startup"): the last component of the "Common Startup"
// shell folder of the machine, or else of the user's "Startup" folder; empty when neither is set.
std::string StartupFolderName();

// Creates one shell link object and releases it at once, so the shell's link support is
// loaded while the program starts; any error is ignored. Needs COM on the calling thread.
void PrepareShellLinks();

class TDealProgramGroupThread {
public:
    std::uint8_t Task = gtCreate;
    const std::vector<std::string>* Items = nullptr;  // not owned
    std::string GroupName;
    bool Desktop = false;
    bool TaskOk = false;
    std::string ErrorText;
    std::vector<std::string> Made;  // the items whose shortcut was created

    // Runs the work on the UI thread (the shell's folders and links belong there) and returns
    // when it is done.
    void Execute();

    // The work itself, on the UI thread.
    void DoTask();
    // The group's folder: the Programs (or desktop) folder of the machine, else of the user,
    // with the group name appended; the group name alone when neither is recorded.
    std::string GroupFolder();
    bool CreateGroup();
    void DeleteShortcuts();
    void DeleteGroup();

private:
    // Keeps only the first error.
    void SetError(const std::string& text);
    // GroupFolder's parent folder as read (without a trailing "\"); empty when none was.
    std::string parent_;
};

}  // namespace kor
