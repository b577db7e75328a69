// The screenshot driver (tools/screenshots.sh): starts setup.exe, steps through the wizard's
// pages and dialogs from outside as a user would, and at every one asks the script to take
// a picture ("READY name" in the signal file), waiting until it has ("done-name" appears).
// usage: wizard_shots SETUP_EXE WORK_DIR SIGNAL_DIR new|maintenance|uninstall
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "RemoteWizard.h"
#include "wizard/WizardIds.h"

using namespace kor::remote;

namespace {

// Set once in main from the third argument, before any Shoot; Shoot builds both signal file paths
// from it.
std::string signalDir;

// The ready file is opened for appending, so earlier requests stay in it and the script can read
// them in order. The wait for done-name gives up after 300 rounds of 50 ms (about 15 seconds) and
// returns anyway, so a picture that is never confirmed does not stop the run.
void Shoot(const std::string& name) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // let the page finish painting
    const std::string ready = signalDir + "\\ready.txt";
    if (FILE* f = std::fopen(ready.c_str(), "ab")) {
        std::fprintf(f, "READY %s\n", name.c_str());
        std::fclose(f);
    }
    const std::string done = signalDir + "\\done-" + name;
    for (int i = 0; i < 300 && GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
}

// If the caption does not appear, the caption actually shown is reported and no picture is taken.
// The false result makes the caller's ok chain skip every later page.
bool Page(HWND wizard, const char* caption, const std::string& shot) {
    if (!WaitForCaption(wizard, caption)) {
        std::fprintf(stderr, "the wizard did not reach \"%s\"; it shows \"%s\"\n", caption, WindowText(wizard).c_str());
        return false;
    }
    Shoot(shot);
    return true;
}

// With installed false, the SubSystems subkey is deleted before its parent, because RegDeleteKeyA
// does not remove a key that still has subkeys.
void SetInstalled(bool installed) {
    if (!installed) {
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Korvelane\\SubSystems");
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Korvelane");
        return;
    }
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Korvelane\\SubSystems", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    for (const char* name : {"Core", "Viewer", "Samples"})
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>("Installed"), 10);
    RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: wizard_shots SETUP_EXE WORK_DIR SIGNAL_DIR new|maintenance|uninstall\n");
        return 2;
    }
    const std::string scenario = argv[4];
    signalDir = argv[3];
    // A file or directory named "english" in the work directory chooses the English captions and
    // the "en" prefix of the picture names. Without it, the Russian captions and the "ru" prefix
    // are used.
    const bool english = GetFileAttributesA((std::string(argv[2]) + "\\english").c_str()) != INVALID_FILE_ATTRIBUTES;
    auto pick = [english](const char* ru, const char* en) { return english ? en : ru; };
    // Only the new scenario starts with no installation registered; maintenance and uninstall find
    // the three subsystems recorded.
    SetInstalled(scenario != "new");
    // The path is quoted so that one with spaces stays a single argument.
    std::string commandLine = "\"" + std::string(argv[1]) + "\"" + (scenario == "uninstall" ? " UNINSTALL" : "");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // commandLine.data() gives the writable buffer that CreateProcessA requires. The work
    // directory becomes setup's current directory.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, argv[2], &si, &pi)) {
        std::fprintf(stderr, "cannot start %s\n", commandLine.c_str());
        return 1;
    }
    const std::string tag = english ? "en" : "ru";
    HWND wizard = WaitForDialog(pi.dwProcessId, false);
    // If no window appears, none of the scenario branches below runs, but the wait for the process
    // to end still does.
    bool ok = wizard != nullptr;
    if (ok && scenario == "new") Shoot(tag + "-01-welcome");
    if (ok && scenario == "new") {
        PressEnter(wizard);
        ok = Page(wizard, pick("Лицензионное соглашение", "The license agreement"), tag + "-02-licence");
        if (ok) PressEnter(wizard);
        ok = ok && WaitForCaption(wizard, pick("Выбор типа установки", "Select install type"));
        if (ok) {
            // SendMessageW returns only after the radio button has taken the click, so the picture
            // shows it. Browse is posted instead, since its handler opens a modal dialog and a
            // sent message would not return until that dialog closed.
            SendMessageW(GetDlgItem(wizard, IDC_TYPECUSTOM), BM_CLICK, 0, 0);
            Shoot(tag + "-03-type");
            PostMessageW(GetDlgItem(wizard, IDC_BTNSELDIR), BM_CLICK, 0, 0);
            if (HWND dialog = WaitForDialog(pi.dwProcessId, false, wizard)) {
                Shoot(tag + "-03b-directory-dialog");
                PostMessageW(GetDlgItem(dialog, IDC_DS_BUTTON2), BM_CLICK, 0, 0);
                // The loop waits up to 5 seconds for the directory dialog to close or hide before
                // the wizard is used again.
                for (int i = 0; i < 100 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) Sleep(50);
            }
            // A drive's root is refused with the reason; then the chosen directory goes on.
            HWND edit = GetDlgItem(wizard, IDC_EDITSELDIR);
            wchar_t chosen[MAX_PATH] = {};  // another process's edit answers WM_GETTEXT, not GetWindowText
            // The chosen directory is saved here so it can be put back after the refused drive
            // root.
            SendMessageW(edit, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(chosen));
            SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\"));
            PostMessageW(GetDlgItem(wizard, IDC_BTNNEXT), BM_CLICK, 0, 0);
            if (HWND box = WaitForDialog(pi.dwProcessId, true)) {
                Shoot(tag + "-03c-refused-directory");
                // Posting IDOK as a WM_COMMAND closes the message box; the loop then waits up to 5
                // seconds for it to be gone.
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(50);
            }
            SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen));
            // The focus is back on Browse, where Enter would press Browse: click Next.
            PostMessageW(GetDlgItem(wizard, IDC_BTNNEXT), BM_CLICK, 0, 0);
        }
        ok = ok && WaitForCaption(wizard, pick("Выбор устанавливаемых подсистем", "Select of installed subsystems"));
        if (ok) {
            HWND tree = GetDlgItem(wizard, IDC_COMPONENTTREE);
            // viewer is the second top-level item. The icon of its first child is clicked, then
            // viewer is selected so the picture shows it highlighted.
            HTREEITEM viewer = TreeItem(tree, TVGN_NEXT, TreeItem(tree, TVGN_ROOT, nullptr));
            ClickTreeIcon(tree, TreeItem(tree, TVGN_CHILD, viewer), pi.hProcess);
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(viewer));
            Shoot(tag + "-04-selection");
            PressEnter(wizard);
        }
        ok = ok && Page(wizard, pick("Выбор программной группы", "Select program group"), tag + "-05-group");
        if (ok) PressEnter(wizard);
        ok = ok &&
             Page(wizard, pick("Установка системы Demo System", "Installation of Demo System"), tag + "-08-summary");
        if (ok) PressEnter(wizard);
        // A final message box is looked for only when every page before it was reached.
        if (HWND box = ok ? WaitForDialog(pi.dwProcessId, true) : nullptr) {
            Shoot(tag + "-09-final-message");
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
    } else if (ok && scenario == "maintenance") {
        PressEnter(wizard);
        ok = Page(wizard, pick("Выбор действия", "Select process"), tag + "-06-action");
        if (ok) PressEnter(wizard);
        ok = ok &&
             WaitForCaption(wizard, pick("Выбор добавляемых/удаляемых подсистем", "Select of add/delete subsystems"));
        if (ok) {
            HWND tree = GetDlgItem(wizard, IDC_COMPONENTTREE);
            HTREEITEM core = TreeItem(tree, TVGN_ROOT, nullptr);
            // tools is the third top-level item, two steps after core.
            HTREEITEM tools = TreeItem(tree, TVGN_NEXT, TreeItem(tree, TVGN_NEXT, core));
            ClickTreeIcon(tree, tools, pi.hProcess);
            Shoot(tag + "-07-add-remove");
            PressEnter(wizard);
        }
        ok = ok && Page(wizard, pick("Добавление / удаление подсистем Demo System", "Add/Delete of Demo System"),
                        tag + "-08-summary-add-remove");
        if (ok) PostMessageW(GetDlgItem(wizard, IDC_BTNEXIT), BM_CLICK, 0, 0);
    } else if (ok && scenario == "uninstall") {
        PressEnter(wizard);
        ok = Page(wizard, pick("Выбор действия", "Select process"), tag + "-06-uninstall");
        if (ok) PostMessageW(GetDlgItem(wizard, IDC_BTNEXIT), BM_CLICK, 0, 0);
    }
    // If setup has not ended within 20 seconds, it is terminated and the run counts as failed.
    if (WaitForSingleObject(pi.hProcess, 20000) == WAIT_TIMEOUT) {
        std::fprintf(stderr, "setup.exe did not end\n");
        TerminateProcess(pi.hProcess, 1);
        ok = false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // The keys are removed whatever the scenario, so the next run starts with no installation.
    SetInstalled(false);
    return ok ? 0 : 1;
}
