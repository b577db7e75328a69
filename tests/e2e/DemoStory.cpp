// Driving one run of setup.exe from outside and reading back what it left: see DemoStory.h.
#include "DemoStory.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "RemoteWizard.h"
#include "platform/Handles.h"
#include "platform/Registry.h"
#include "platform/TextConv.h"
#include "wizard/InstProcIds.h"
#include "wizard/WizardIds.h"

namespace kor::story {

using namespace remote;

namespace {

// The product's own key under HKEY_LOCAL_MACHINE: Inspect reads its whole subtree into
// TMachine::Registry and Clean deletes it.
constexpr char kSystemKey[] = "Software\\Korvelane";
// The trailing backslash lets a system name be appended directly to form that system's uninstall
// entry key.
constexpr char kUninstallEntries[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The machine-wide environment key: MachinePath reads PATH from it and Clean writes a pruned PATH
// back into it.
constexpr char kEnvironmentKey[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
// Read under both HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER by GroupFolders to find the Programs
// and Desktop folders.
constexpr char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Blocks the calling thread; used between polls and before each screenshot.
void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Between two looks at the windows while waiting for the next thing to show.
constexpr int kPoll = 10;

// The events through which the tests' setup.exe holds the copying half-way (HeldSetupMain.cpp):
// it sets "<name>-held" once held and goes on when "<name>-go" is set.
class TCopyingHold {
public:
    // The name is made unique by this process's id and a steady-clock count, so successive or
    // parallel runs never share events. Both events are manual-reset and start unset. When
    // CreateEventW fails, the handle stays empty: Held then reads false and LetGo does nothing.
    TCopyingHold()
        : name_(L"KorHoldCopying-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(std::chrono::steady_clock::now().time_since_epoch().count())),
          held_(CreateEventW(nullptr, TRUE, FALSE, (name_ + L"-held").c_str())),
          go_(CreateEventW(nullptr, TRUE, FALSE, (name_ + L"-go").c_str())) {}
    // A run that ends early must not leave the program held.
    ~TCopyingHold() { LetGo(); }
    // The base name, handed to setup.exe through the KOR_HOLD_COPYING environment variable;
    // setup.exe appends "-held" and "-go" to it.
    const std::wstring& Name() const { return name_; }
    // A zero-timeout wait, so this polls and never blocks. Because the event is manual-reset, it
    // stays true once setup.exe has set it.
    bool Held() const { return held_ && WaitForSingleObject(held_.Get(), 0) == WAIT_OBJECT_0; }
    // Setting a manual-reset event again is harmless. The destructor, Perform and the drivers can
    // each call this without tracking whether it was already done.
    void LetGo() {
        if (go_) SetEvent(go_.Get());
    }

private:
    std::wstring name_;
    // held_ is set by setup.exe; go_ is set here.
    TKernelHandle held_, go_;
};

// EnumChildWindows callback. It compares the class name case-insensitively with "Button" and masks
// the style's low four bits to get the button type. On a default push button it writes the control
// id through param and returns FALSE to stop the enumeration. A class name longer than the buffer
// is cut off and so never matches.
BOOL CALLBACK FindDefaultButton(HWND child, LPARAM param) {
    wchar_t className[16] = {};
    GetClassNameW(child, className, 16);
    if (lstrcmpiW(className, L"Button") == 0 && (GetWindowLongW(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
        *reinterpret_cast<int*>(param) = GetDlgCtrlID(child);
        return FALSE;
    }
    return TRUE;
}

// The button Enter presses: the box's default push button (OK when it has none).
int DefaultButton(HWND box) {
    // Stays IDOK when no child is a default push button.
    int id = IDOK;
    EnumChildWindows(box, FindDefaultButton, reinterpret_cast<LPARAM>(&id));
    return id;
}

// Carries the query in and the result out through EnumWindows' LPARAM.
struct TFindClass {
    DWORD ProcessId;
    const wchar_t* ClassName;
    HWND Found;
};

// Stops the enumeration at the first top-level window that matches both the process id and the
// class. Unlike FindDefaultButton, the class is compared case-sensitively.
BOOL CALLBACK FindClassOfProcess(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<TFindClass*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (pid != find->ProcessId || lstrcmpW(className, find->ClassName) != 0) return TRUE;
    find->Found = window;
    return FALSE;
}

// A top-level window of the process with that class, visible or not; null when there is none.
HWND FindWindowOfClass(DWORD processId, const wchar_t* className) {
    // Found starts null, so a search that matches nothing returns null.
    TFindClass find{processId, className, nullptr};
    EnumWindows(FindClassOfProcess, reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// Collects every top-level window whose thread belongs to the process, and never stops the
// enumeration early.
BOOL CALLBACK NoteWindowOfProcess(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == find->first) find->second.push_back(window);
    return TRUE;
}

// Every top-level window of the process, visible or not.
std::vector<HWND> TopLevelWindows(DWORD processId) {
    std::pair<DWORD, std::vector<HWND>> find{processId, {}};
    EnumWindows(NoteWindowOfProcess, reinterpret_cast<LPARAM>(&find));
    return find.second;
}

// Owns the two handles in PROCESS_INFORMATION. Copying is deleted because two copies would close
// the same handles.
class TProcess {
public:
    TProcess() = default;
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;
    // A process still running at destruction is terminated with exit code 1. A run that failed or
    // timed out therefore leaves no setup.exe behind. Only then are both handles closed.
    ~TProcess() {
        if (info.hProcess) {
            if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 1);
            CloseHandle(info.hProcess);
        }
        if (info.hThread) CloseHandle(info.hThread);
    }
    // A zero-timeout wait: WAIT_TIMEOUT means the process has not ended yet.
    bool Running() const { return WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT; }
    // Starts the command in workDir with TMP pointing at tempDir (when one is given), as a person
    // starting it from a prompt set so would; false when it cannot be started.
    bool Start(std::string commandLine, const std::string& workDir, const std::string& tempDir) {
        char previousTmp[MAX_PATH + 1] = {};
        // The current TMP is remembered so the test process's own environment can be restored
        // after the start.
        const bool hadTmp = GetEnvironmentVariableA("TMP", previousTmp, sizeof previousTmp) > 0;
        // CreateProcessA gets a null environment, so the child inherits this process's
        // environment. Setting TMP here, just before the start, is how the child sees it.
        if (!tempDir.empty()) SetEnvironmentVariableA("TMP", tempDir.c_str());
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        // commandLine is taken by value because CreateProcessA needs a writable buffer. No handles
        // are inherited, and the child starts in workDir.
        const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                            workDir.c_str(), &startup, &info);
        // Restores the old value, or deletes the variable when there was none (nullptr), right
        // after the start, so later starts see the original environment.
        if (!tempDir.empty()) SetEnvironmentVariableA("TMP", hadTmp ? previousTmp : nullptr);
        return started;
    }
    // Zero-initialised, so the destructor skips the handles when Start failed.
    PROCESS_INFORMATION info{};
};

// Steps through one run; every wait serves the message boxes that come up meanwhile.
class TDriver {
public:
    // The deadline is fixed here and shared by every wait of the run. When a command line was
    // given, windowsOf_ is 0, which the field's comment reads as any process but this one.
    // Otherwise only the started process's windows are driven.
    TDriver(const TRunPlan& plan, const TShoot& shoot, TProcess& process, TRunResult& result, int timeoutSeconds,
            bool windowsOfChild, TCopyingHold* hold)
        : plan_(plan),
          shoot_(shoot),
          process_(process),
          result_(result),
          hold_(hold),
          deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds)),
          windowsOf_(windowsOfChild ? 0 : process.info.dwProcessId) {}

    // Every caption the driver waits for depends on the plan's language.
    std::string Pick(const std::string& russian, const std::string& english) const {
        return plan_.English ? english : russian;
    }

    // Shots are numbered "01-", "02-" and so on, so the pictures sort in the order they were
    // taken. Without a shoot callback, nothing is counted either.
    void Shoot(const std::string& name) {
        if (!shoot_) return;
        Pause(400);  // let the window finish painting
        char number[8];
        std::snprintf(number, sizeof number, "%02d-", ++shots_);
        shoot_(number + name);
    }

    // Keeps only the first failure, since later ones tend to follow from it. It always returns
    // false, so callers can write return Fail(...).
    bool Fail(const std::string& why) {
        if (result_.Failure.empty()) result_.Failure = why;
        return false;
    }

    bool TimeLeft() const { return std::chrono::steady_clock::now() < deadline_; }

    // Answers a message box that is showing and waits until it is gone (so it is never taken
    // for the next one); true when there was one.
    // After a Cancel the question is answered Yes; after an interrupt as the plan says.
    bool ServeBox(bool cancelling = false, bool interrupted = false) {
        // Each box is recorded, with its text read from the child with id 0xFFFF and its caption,
        // and photographed before being answered.
        HWND box = FindDialog(windowsOf_, true);
        if (!box) return false;
        TBox seen{WindowText(GetDlgItem(box, 0xFFFF)), WindowText(box)};
        result_.Boxes.push_back(seen);
        Shoot("message");
        // While cancelling, Yes is chosen when the box has it; otherwise the default button is
        // chosen, as Enter would press it.
        int id = cancelling && GetDlgItem(box, IDYES) ? IDYES : DefaultButton(box);
        // After an interrupt, a box with a No button gets Yes when the plan says to stop, and No
        // otherwise. This overrides the choice above.
        if (interrupted && GetDlgItem(box, IDNO)) id = plan_.StopWhenAsked ? IDYES : IDNO;
        // Posted rather than sent, so the driver is never blocked inside the box's modal loop. It
        // carries the same WM_COMMAND/BN_CLICKED a real click on that button sends.
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
        // A box still showing when time runs out is recorded as a failure. The function still
        // returns true, because a box was answered.
        if (!WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, deadline_))
            Fail("the message \"" + seen.Text + "\" stayed open");
        return true;
    }

    // Waits for the wizard's first page.
    HWND Wizard() {
        // Boxes that come before the wizard are answered first. The loop ends at the deadline or
        // when setup.exe exits.
        while (TimeLeft() && process_.Running()) {
            if (ServeBox()) continue;
            if (HWND wizard = FindDialog(windowsOf_, false)) return wizard;
            Pause(kPoll);
        }
        Fail("the wizard never showed");
        return nullptr;
    }

    // Waits until the wizard shows the page with this caption, and photographs it.
    bool Page(HWND wizard, const std::string& caption, const std::string& shot) {
        while (TimeLeft() && process_.Running()) {
            if (ServeBox()) continue;
            if (IsWindowVisible(wizard) && WindowText(wizard) == caption) {
                result_.Pages.push_back(caption);
                if (!shot.empty()) Shoot(shot);
                return true;
            }
            Pause(kPoll);
        }
        // The caption actually shown goes into the failure text, to tell a wrong page from a slow
        // one.
        return Fail("the wizard did not reach \"" + caption + "\"; it shows \"" + WindowText(wizard) + "\"");
    }

    // Each tick flipped by a click on its icon, the next one clicked only once the program
    // shows the flip: a posted click still waiting when the next item is scrolled into view
    // would land on whatever moved under it.
    bool Toggle(HWND wizard) {
        // The tree belongs to another process, so reading items and images goes through
        // setup.exe's process handle.
        HWND tree = GetDlgItem(wizard, IDC_COMPONENTTREE);
        const HANDLE process = process_.info.hProcess;
        for (const std::string& name : plan_.Toggle) {
            HTREEITEM item = FindTreeItem(tree, name, process);
            if (!item) return Fail("no subsystem \"" + name + "\" in the selection tree");
            // The item is scrolled into view and selected before the click, since the click is
            // aimed at where the item is drawn.
            SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
            SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            // The item's image index before the click; a negative value means it could not be
            // read.
            const int before = TreeItemImage(tree, item, process);
            if (before < 0 || !ClickTreeIcon(tree, item, process)) return Fail("cannot click \"" + name + "\"");
            // The tick has flipped once the image index differs from the one read before the
            // click.
            if (!WaitUntil(
                    [&] {
                        const int now = TreeItemImage(tree, item, process);
                        return now >= 0 && now != before;
                    },
                    deadline_))
                return Fail("the tick of \"" + name + "\" did not change");
        }
        return true;
    }

    // From the summary's button to the end: the progress window (cancelled when planned) and
    // the messages up to the final one.
    // Tells the program to end as the plan says; false when the window is not there.
    bool Interrupt(HWND wizard, HWND progress) {
        // The backdrop window is looked up on every call. Three of the cases need it and fail when
        // it is missing.
        HWND backdrop = FindWindowOfClass(process_.info.dwProcessId, L"TfmBackGrnd");
        switch (plan_.Interrupt) {
        // Each case returns whether its message could be posted, so a missing target reads as
        // false.
        case TInterrupt::CloseBackdrop: return backdrop && PostMessageW(backdrop, WM_CLOSE, 0, 0);
        case TInterrupt::CloseWizard: return PostMessageW(wizard, WM_CLOSE, 0, 0);
        case TInterrupt::CloseProgress: return PostMessageW(progress, WM_CLOSE, 0, 0);
        case TInterrupt::CloseEveryWindow: {
            // An empty list fails. all_of stops at the first post that fails, so the windows after
            // it get no WM_CLOSE.
            const std::vector<HWND> windows = TopLevelWindows(process_.info.dwProcessId);
            return !windows.empty() && std::all_of(windows.begin(), windows.end(), [](HWND window) {
                return PostMessageW(window, WM_CLOSE, 0, 0) != FALSE;
            });
        }
        case TInterrupt::QuitLoop:
            // Posts WM_QUIT to the thread that owns the backdrop, ending that thread's message
            // loop without any window being closed.
            return backdrop && PostThreadMessageW(GetWindowThreadProcessId(backdrop, nullptr), WM_QUIT, 0, 0);
        case TInterrupt::EndSession: {
            // answer starts TRUE. A send that times out after 10 s, or that fails, returns false.
            // An answer of FALSE is recorded as the program refusing to let the session end.
            DWORD_PTR answer = TRUE;
            if (!backdrop || !SendMessageTimeoutW(backdrop, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer))
                return false;
            result_.SessionEndRefused = answer == FALSE;
            return true;
        }
        // Interrupt is only called when the plan has an interrupt, so None falls through to false.
        case TInterrupt::None: break;
        }
        return false;
    }

    // Once the cancel or the interrupt has landed, the held copying goes on when its effect shows:
    // the question it brings up answered, the progress window hidden, or at once.
    bool EffectShown(bool boxServed, HWND progress) const {
        switch (plan_.Interrupt) {
        case TInterrupt::None:
        case TInterrupt::CloseBackdrop:
        case TInterrupt::CloseWizard:
        // These interrupts bring up a question, so the answered box is the sign that the interrupt
        // has landed.
        case TInterrupt::CloseEveryWindow: return boxServed;
        case TInterrupt::CloseProgress: return !IsWindowVisible(progress);
        case TInterrupt::QuitLoop:
        // These leave nothing to wait for, so the copying goes on at once.
        case TInterrupt::EndSession: return true;
        }
        // Reached only by a value outside the enumeration.
        return true;
    }

    bool ToTheEnd(HWND wizard) {
        // Each act (shot, cancel, interrupt, letting go) happens at most once per run; these flags
        // guard that.
        bool progressShot = false, cancelled = false, interrupted = false, letGo = false;
        HWND actedOn = nullptr;  // the progress window at the cancel or the interrupt
        std::chrono::steady_clock::time_point progressSeen{};
        while (TimeLeft() && process_.Running()) {
            const bool boxServed = ServeBox(cancelled, interrupted);
            // actedOn is set only while copying, which requires a hold, so hold_ is not null here.
            if (actedOn && !letGo && EffectShown(boxServed, actedOn)) {
                hold_->LetGo();
                letGo = true;
            }
            if (boxServed) {
                // Resetting the time makes the one-second fallback count again from the window's
                // return.
                progressSeen = {};  // the window hidden for the question is drawn anew afterwards
                continue;
            }
            HWND progress = FindDialogWith(windowsOf_, IDC_PROCESSMESLABEL);
            // The progress window is recognised by its step label together with a Cancel button.
            if (progress && GetDlgItem(progress, IDC_BTNCANCEL)) {
                // The picture once a step has named itself (the window opens blank), or after a
                // second without a name.
                const auto now = std::chrono::steady_clock::now();
                if (progressSeen == std::chrono::steady_clock::time_point{}) progressSeen = now;
                // The window opens blank. If a step names itself after 300 ms, the shot is taken
                // then; if no name ever shows, the shot is taken once the window has been seen for
                // more than a second.
                if (!progressShot && (!WindowText(GetDlgItem(progress, IDC_PROCESSMESLABEL)).empty() ||
                                      now - progressSeen > std::chrono::seconds(1))) {
                    progressShot = true;
                    Shoot("progress");
                }
                // Held half-way through the copying, which the window shows: the moment to act.
                const bool copying = hold_ && hold_->Held() &&
                                     WindowText(GetDlgItem(progress, IDC_PROCESSMESLABEL))
                                             .rfind(Pick("Копирование файлов", "Copy files"), 0) == 0;
                // Cancel is clicked once, and only while the copying is held.
                if (plan_.Kind == TRunKind::CancelCopying && !cancelled && copying) {
                    ClickButton(progress, IDC_BTNCANCEL);
                    cancelled = true;
                    actedOn = progress;
                }
                // A plan may both cancel and interrupt; each is done once. A window that cannot be
                // reached ends the run with a failure.
                if (plan_.Interrupt != TInterrupt::None && !interrupted && copying) {
                    if (!Interrupt(wizard, progress)) return Fail("the window to close was not there");
                    interrupted = true;
                    actedOn = progress;
                }
            }
            Pause(kPoll);
        }
        // The loop ended by the deadline or by setup.exe exiting; these checks tell which planned
        // acts never happened.
        if (plan_.Kind == TRunKind::CancelCopying && !cancelled) return Fail("the copying was not held for Cancel");
        if (plan_.Interrupt != TInterrupt::None && !interrupted)
            return Fail("the copying was not held for the interrupt");
        // The act was done, but its effect never showed, so the hold was never let go here.
        if (actedOn && !letGo) return Fail("what the interrupt brings up never showed");
        // Still running means the loop ended because the deadline passed.
        if (process_.Running()) return Fail("setup.exe did not end");
        return true;
    }

    // Walks the pages in the order each run kind shows them. Each Page call also answers boxes and
    // takes that page's picture.
    bool Run() {
        HWND wizard = Wizard();
        if (!wizard) return false;
        const std::string& name = plan_.SystemName;
        if (!Page(wizard, Pick("Установка системы ", "Installation of system ") + name, "welcome")) return false;
        ClickButton(wizard, IDC_BTNNEXT);
        switch (plan_.Kind) {
        case TRunKind::Full:
        case TRunKind::Custom:
        case TRunKind::CancelCopying: {
            if (!Page(wizard, Pick("Лицензионное соглашение", "The license agreement"), "licence")) return false;
            // On the licence page, the default button is pressed with Enter instead of a click on
            // Next.
            PressEnter(wizard);
            // An empty shot name means the page is waited for but not photographed.
            if (!Page(wizard, Pick("Выбор типа установки", "Select install type"), "")) return false;
            const bool custom = plan_.Kind == TRunKind::Custom;
            if (!ChooseRadioButton(wizard, custom ? IDC_TYPECUSTOM : IDC_TYPEFULL, deadline_))
                return Fail("the installation type was not taken");
            Shoot(custom ? "type-custom" : "type-full");
            ClickButton(wizard, IDC_BTNNEXT);
            if (custom) {
                if (!Page(wizard, Pick("Выбор устанавливаемых подсистем", "Select of installed subsystems"), ""))
                    return false;
                if (!Toggle(wizard)) return false;
                Shoot("selection");
                ClickButton(wizard, IDC_BTNNEXT);
            }
            if (!Page(wizard, Pick("Выбор программной группы", "Select program group"), "group")) return false;
            ClickButton(wizard, IDC_BTNNEXT);
            // The English summary caption differs from the welcome caption ("Installation of "
            // rather than "Installation of system ").
            if (!Page(wizard, Pick("Установка системы ", "Installation of ") + name, "summary")) return false;
            break;
        }
        case TRunKind::Change:
            if (!Page(wizard, Pick("Выбор действия", "Select process"), "action")) return false;
            if (!ChooseRadioButton(wizard, IDC_ACTADDDEL, deadline_)) return Fail("the action was not taken");
            ClickButton(wizard, IDC_BTNNEXT);
            if (!Page(wizard, Pick("Выбор добавляемых/удаляемых подсистем", "Select of add/delete subsystems"), ""))
                return false;
            if (!Toggle(wizard)) return false;
            Shoot("add-remove");
            ClickButton(wizard, IDC_BTNNEXT);
            if (!Page(wizard, Pick("Добавление / удаление подсистем ", "Add/Delete of ") + name, "summary"))
                return false;
            break;
        // Uninstall has no summary page: choosing the action and pressing the shared Next below
        // starts the work.
        case TRunKind::Uninstall:
            if (!Page(wizard, Pick("Выбор действия", "Select process"), "")) return false;
            if (!ChooseRadioButton(wizard, IDC_ACTUNINSTALL, deadline_)) return Fail("the action was not taken");
            Shoot("action-uninstall");
            break;
        }
        // Next on the summary page (or on the action page for an uninstall) starts the work;
        // ToTheEnd follows it to the end.
        ClickButton(wizard, IDC_BTNNEXT);
        return ToTheEnd(wizard);
    }

private:
    const TRunPlan& plan_;
    const TShoot& shoot_;
    TProcess& process_;
    TRunResult& result_;
    TCopyingHold* hold_;  // the copying's hold, for a run that cancels or interrupts; else null
    std::chrono::steady_clock::time_point deadline_;
    int shots_ = 0;
    DWORD windowsOf_;  // the process whose windows are driven; 0: any but this one
};

// An empty path stays empty, so appending "*" to it searches the current directory.
std::string WithBackslash(std::string dir) {
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir;
}

// Recurses into subdirectories. Keys are paths relative to dir, joined with backslashes and
// converted from ANSI to UTF-8. Sizes combine the high and low halves: high 1 and low 5 give
// 4294967301.
void ListFiles(const std::string& dir, const std::string& relative, std::map<std::string, unsigned long long>& files) {
    WIN32_FIND_DATAA found{};
    // dir must end in a backslash, and relative is either empty or ends in one.
    HANDLE find = FindFirstFileA((dir + relative + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        // The dot entries are skipped; descending into them would recurse without end.
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(dir, relative + name + "\\", files);
        else
            files[AnsiToUtf8(relative + name)] =
                (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

// Deletes depth-first. Attributes are reset to normal first, because DeleteFileA refuses read-only
// files. The directory itself is removed last, once it is empty. A missing directory just makes
// each call fail silently.
void DeleteTree(const std::string& dir) {
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((WithBackslash(dir) + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..") continue;
            const std::string path = WithBackslash(dir) + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(path);
            } else {
                SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(path.c_str());
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(dir.c_str());
}

// String types are read as UTF-16 with trailing NULs trimmed, and DWORDs as decimal. Any other
// type becomes its size and type number.
std::string ValueText(DWORD type, const std::vector<BYTE>& data, DWORD size) {
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // size / sizeof(wchar_t) drops an odd trailing byte.
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0') text.pop_back();
        return WideToUtf8(text);
    }
    if (type == REG_DWORD && size >= 4) {
        DWORD value = 0;
        std::memcpy(&value, data.data(), 4);
        return std::to_string(value);
    }
    return "(" + std::to_string(size) + " bytes of type " + std::to_string(type) + ")";
}

// Every value below root\path, as "Sub\\Name" -> text ("" names the key's default value).
void ReadKey(HKEY root, const std::wstring& path, const std::string& prefix, std::map<std::string, std::string>& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD nameLength = 512, type = 0, size = 0;
        // Ends at the first error, which includes having no more values.
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<BYTE> data(size + 2);
        // The first call replaced nameLength with the name's length, so it is reset to the buffer
        // size before the second call.
        nameLength = 512;
        RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
        out[prefix + WideToUtf8(name)] = ValueText(type, data, size);
    }
    // Subkey names are gathered and the key is closed before recursing, so only one key per level
    // is open during the walk.
    std::vector<std::wstring> subkeys;
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD nameLength = 512;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subkeys.emplace_back(name);
    }
    RegCloseKey(key);
    // The prefix grows by "Sub\\" per level, so value V in Sub\Deeper lands under
    // "Sub\\Deeper\\V".
    for (const std::wstring& sub : subkeys) ReadKey(root, path + L"\\" + sub, prefix + WideToUtf8(sub) + "\\", out);
}

// Reads the whole subtree but only looks up a top-level name; a missing key or value gives "".
std::string ReadString(HKEY root, const std::string& path, const std::string& name) {
    std::map<std::string, std::string> values;
    ReadKey(root, Utf8ToWide(path), "", values);
    auto found = values.find(name);
    return found == values.end() ? std::string() : found->second;
}

// Takes the first of the three spellings found. A name without a backslash belongs to the key
// itself rather than a subkey.
std::string MachinePath() {
    std::map<std::string, std::string> values;
    ReadKey(HKEY_LOCAL_MACHINE, Utf8ToWide(kEnvironmentKey), "", values);
    for (auto& [name, value] : values)
        if (name.find('\\') == std::string::npos && (name == "PATH" || name == "Path" || name == "path")) return value;
    return {};
}

// Empty entries, such as those from ";;" or a trailing ';', are dropped.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> entries;
    std::stringstream in(path);
    for (std::string entry; std::getline(in, entry, ';');)
        if (!entry.empty()) entries.push_back(entry);
    return entries;
}

// A byte-by-byte prefix test that ignores case through std::tolower on unsigned char.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

// Yields up to four folders, each with the group appended: the common Programs and Desktop folders
// from HKEY_LOCAL_MACHINE, then the user's from HKEY_CURRENT_USER. A value that is missing is
// skipped.
std::vector<std::string> GroupFolders(const std::string& group) {
    std::vector<std::string> folders;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        const bool common = root == HKEY_LOCAL_MACHINE;
        for (const char* name : {common ? "Common Programs" : "Programs", common ? "Common Desktop" : "Desktop"}) {
            const std::string folder = ReadString(root, kShellFolders, name);
            if (!folder.empty()) folders.push_back(Utf8ToAnsi(folder) + "\\" + group);
        }
    }
    return folders;
}

TRunResult Perform(const TRunPlan& plan, const std::string& command, const std::string& workDir,
                   const std::string& tempDir, const TShoot& shoot, int timeoutSeconds) {
    TRunResult result;
    // Without a command, setup.exe in workDir is started, quoted so a path with spaces stays one
    // argument.
    const std::string commandLine = command.empty() ? "\"" + WithBackslash(workDir) + "setup.exe\"" : command;
    std::unique_ptr<TCopyingHold> hold;
    // A hold is made only for runs that act while the copying is under way.
    if (plan.Kind == TRunKind::CancelCopying || plan.Interrupt != TInterrupt::None) {
        hold = std::make_unique<TCopyingHold>();
        // Set in this process's environment so the child inherits it. It is cleared right after
        // the start, even a failed one, so later runs are not held.
        SetEnvironmentVariableW(L"KOR_HOLD_COPYING", hold->Name().c_str());
    }
    TProcess process;
    const bool started = process.Start(commandLine, workDir, tempDir);
    SetEnvironmentVariableW(L"KOR_HOLD_COPYING", nullptr);
    if (!started) {
        result.Failure = "cannot start " + commandLine;
        return result;
    }
    // A given command line means the windows are driven in whichever process shows them, not only
    // the started one.
    TDriver driver(plan, shoot, process, result, timeoutSeconds, !command.empty(), hold.get());
    driver.Run();
    // Let go before the wait below, so a driver that stopped half-way does not leave setup.exe
    // held through the five seconds.
    if (hold) hold->LetGo();  // a run that went wrong is not left held
    // A five-second grace period for the exit; an earlier failure keeps priority over this
    // message.
    if (WaitForSingleObject(process.info.hProcess, 5000) == WAIT_TIMEOUT && result.Failure.empty())
        result.Failure = "setup.exe did not end";
    // Read even when the process has not ended, in which case it yields STILL_ACTIVE; TProcess's
    // destructor then terminates the process.
    GetExitCodeProcess(process.info.hProcess, &result.ExitCode);
    return result;
}

// The system name is converted from ANSI to UTF-8 to build the key path, and the value is
// converted back to ANSI. Without an entry the result is "".
std::string UninstallCommand(const std::string& systemName) {
    return Utf8ToAnsi(ReadString(HKEY_LOCAL_MACHINE, kUninstallEntries + AnsiToUtf8(systemName), "UnInstallString"));
}

std::string QuietUninstallCommand(const std::string& systemName) {
    return Utf8ToAnsi(
        ReadString(HKEY_LOCAL_MACHINE, kUninstallEntries + AnsiToUtf8(systemName), "QuietUninstallString"));
}

namespace {

// Seen persists across enumerations so each window is reported once; New holds only the windows
// first seen in the latest pass.
struct TVisibleWindows {
    std::set<HWND> Seen;
    std::vector<HWND> New;
};

// Skips this process's own windows and hidden ones. insert().second is true only the first time a
// window is seen.
BOOL CALLBACK NoteVisibleWindow(HWND window, LPARAM param) {
    auto* windows = reinterpret_cast<TVisibleWindows*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId() && IsWindowVisible(window) && windows->Seen.insert(window).second)
        windows->New.push_back(window);
    return TRUE;
}

// Formats the window as "Class: Title" for the run's window list.
std::string WindowName(HWND window) {
    wchar_t className[128] = {};
    GetClassNameW(window, className, 128);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    return WideToUtf8(className) + ": " + WideToUtf8(title);
}

// A silent run, held for whileHeld when a hold is given.
TSilentRun RunSilentlyWith(const std::string& commandLine, const std::string& workDir, const std::string& tempDir,
                           TCopyingHold* hold, const std::function<void(DWORD processId)>& whileHeld,
                           int timeoutSeconds) {
    // Windows already visible before the start are noted and then forgotten from New, so only
    // windows shown during the run are counted.
    TSilentRun run;
    TVisibleWindows windows;
    EnumWindows(NoteVisibleWindow, reinterpret_cast<LPARAM>(&windows));  // what was there before
    windows.New.clear();
    TProcess process;
    if (hold) SetEnvironmentVariableW(L"KOR_HOLD_COPYING", hold->Name().c_str());
    const bool started = process.Start(commandLine, workDir, tempDir);
    SetEnvironmentVariableW(L"KOR_HOLD_COPYING", nullptr);
    if (!started) {
        run.Failure = "cannot start " + commandLine;
        return run;
    }
    bool actedWhileHeld = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        // The process wait doubles as the poll interval. Windows are still checked on the pass
        // where the process has ended, so one shown just before the exit is still caught.
        const bool ended = WaitForSingleObject(process.info.hProcess, kPoll) == WAIT_OBJECT_0;
        EnumWindows(NoteVisibleWindow, reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows.New) {
            run.Windows.push_back(WindowName(window));
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            // Every newly visible window is recorded and its owning process terminated, so the run
            // does not sit waiting on it until the deadline.
            if (HANDLE owner = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
                TerminateProcess(owner, 1);
                CloseHandle(owner);
            }
        }
        windows.New.clear();
        // whileHeld runs once, with setup.exe's process id, while the copying is held; the hold is
        // let go right after.
        if (hold && !actedWhileHeld && hold->Held()) {
            whileHeld(process.info.dwProcessId);
            actedWhileHeld = true;
            hold->LetGo();
        }
        // The loop breaks only after the last pass of window and hold checks.
        if (ended) break;
        // On timeout the run returns at once, and TProcess's destructor terminates setup.exe.
        if (std::chrono::steady_clock::now() > deadline) {
            run.Failure = "the run did not end within " + std::to_string(timeoutSeconds) + " s";
            return run;
        }
    }
    // A run given a hold that never reported itself held is a failure, even when it exited.
    if (hold && !actedWhileHeld) run.Failure = "the copying was never held";
    GetExitCodeProcess(process.info.hProcess, &run.ExitCode);
    return run;
}

}  // namespace

TSilentRun RunSilently(const std::string& commandLine, const std::string& workDir, const std::string& tempDir,
                       int timeoutSeconds) {
    return RunSilentlyWith(commandLine, workDir, tempDir, nullptr, {}, timeoutSeconds);
}

TSilentRun RunSilently(const std::string& commandLine, const std::string& workDir, const std::string& tempDir,
                       const std::function<void(DWORD processId)>& whileHeld, int timeoutSeconds) {
    // The hold lives for the whole run, and its destructor lets go should anything return early.
    TCopyingHold hold;
    return RunSilentlyWith(commandLine, workDir, tempDir, &hold, whileHeld, timeoutSeconds);
}

// Every top-level window of the process is asked, even after one has refused; any FALSE answer
// counts as a refusal. WM_ENDSESSION with FALSE then tells each window that the session goes on.
bool SessionEndRefused(DWORD processId) {
    const std::vector<HWND> windows = TopLevelWindows(processId);
    bool refused = false;
    for (HWND window : windows) {
        DWORD_PTR answer = TRUE;
        if (SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer) && !answer)
            refused = true;
    }
    for (HWND window : windows) SendMessageTimeoutW(window, WM_ENDSESSION, FALSE, 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    return refused;
}

// With KOR_EXPECT_ACP unset the answer is always true. Otherwise it must name code page 1252 for
// an English run and 1251 for a Russian one.
bool OnItsUsersCodePage(bool english) {
    const char* acp = std::getenv("KOR_EXPECT_ACP");
    return !acp || std::string(acp) == (english ? "1252" : "1251");
}

// An absolute Unix path is mapped onto Wine's Z: drive with backslashes: "/home/x" becomes
// "Z:\\home\\x". Any other path is returned unchanged.
std::string WinePath(std::string path) {
    if (!path.empty() && path.front() == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
    return path;
}

// Copies only the top-level files, overwriting existing ones, and returns "" on success or a
// message on failure. For a Russian run, the first "Language=English" in setup.idf is replaced by
// "Language=Russian"; both are 16 bytes, so the rest of the file keeps its offsets.
std::string CopyDemoProduct(const std::string& productDir, const std::string& workDir, bool english) {
    const std::string from = WithBackslash(WinePath(productDir));
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((from + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return "no demo product in " + from;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            CopyFileA((from + found.cFileName).c_str(), (WithBackslash(workDir) + found.cFileName).c_str(), FALSE);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    if (english) return "";
    const std::string descriptionFile = WithBackslash(workDir) + "setup.idf";
    std::ifstream in(descriptionFile, std::ios::binary);
    std::string description{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    const std::size_t at = description.find("Language=English");
    if (at == std::string::npos) return "the demo's description names no language";
    description.replace(at, 16, "Language=Russian");
    std::ofstream(descriptionFile, std::ios::binary | std::ios::trunc) << description;
    return "";
}

TMachine Inspect(const TSystemPlaces& places) {
    TMachine machine;
    const std::string dir = WithBackslash(places.InstallDir);
    ListFiles(dir, "", machine.Files);
    // The file is read raw and converted from ANSI to UTF-8 only when it exists.
    if (std::ifstream in{dir + "uninst.inf", std::ios::binary}) {
        std::stringstream text;
        text << in.rdbuf();
        machine.UninstInf = AnsiToUtf8(text.str());
    }
    ReadKey(HKEY_LOCAL_MACHINE, Utf8ToWide(kSystemKey), "", machine.Registry);
    ReadKey(HKEY_LOCAL_MACHINE, Utf8ToWide(kUninstallEntries + AnsiToUtf8(places.SystemName)), "",
            machine.UninstallEntry);
    // Only the PATH entries starting with the install directory count as the system's own.
    for (const std::string& entry : SplitPath(MachinePath()))
        if (StartsWithNoCase(Utf8ToAnsi(entry), places.InstallDir)) machine.PathEntries.push_back(entry);
    for (const std::string& folder : GroupFolders(places.ProgramGroup)) {
        std::map<std::string, unsigned long long> links;
        ListFiles(WithBackslash(folder), "", links);
        // Each shortcut is listed as its folder plus its path relative to that folder.
        for (const auto& link : links) machine.Shortcuts.push_back(AnsiToUtf8(folder) + "\\" + link.first);
    }
    return machine;
}

// "[X]" opens section X; the size check keeps "[]" from being taken as one. A UsesCount= line sets
// that section's count. Any other non-empty line within a section adds the text before its first
// '=' (or the whole line) as a file name.
TUninstInf ParseUninstInf(const std::string& text) {
    TUninstInf inf;
    std::stringstream in(text);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[') {
            section = line.substr(1, line.size() - 2);
        } else if (line.rfind("UsesCount=", 0) == 0) {
            inf.Uses[section] = std::stoi(line.substr(10));
        } else if (!section.empty() && !line.empty()) {
            inf.Files[section].insert(line.substr(0, line.find('=')));
        }
    }
    return inf;
}

// Dumps the machine state as plain text in a fixed order, with "(none)" for parts that are empty.
std::string Describe(const TMachine& machine) {
    std::ostringstream out;
    out << "files (" << machine.Files.size() << "):\n";
    for (const auto& [name, size] : machine.Files) out << "  " << name << "  " << size << " bytes\n";
    out << "uninst.inf:" << (machine.UninstInf.empty() ? " (none)\n" : "\n");
    std::stringstream inf(machine.UninstInf);
    for (std::string line; std::getline(inf, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out << "  " << line << "\n";
    }
    out << "registry, the system's key (" << machine.Registry.size() << " values):\n";
    for (const auto& [name, value] : machine.Registry) out << "  " << name << " = " << value << "\n";
    out << "uninstall entry:" << (machine.UninstallEntry.empty() ? " (none)\n" : "\n");
    for (const auto& [name, value] : machine.UninstallEntry) out << "  " << name << " = " << value << "\n";
    out << "PATH entries of the system:" << (machine.PathEntries.empty() ? " (none)\n" : "\n");
    for (const std::string& entry : machine.PathEntries) out << "  " << entry << "\n";
    out << "shortcuts:" << (machine.Shortcuts.empty() ? " (none)\n" : "\n");
    for (const std::string& link : machine.Shortcuts) out << "  " << link << "\n";
    return out.str();
}

// Removes what a run leaves behind: the registry keys, the install and group folders, the
// uninstaller in the Windows directory, and the system's PATH entries.
void Clean(const TSystemPlaces& places) {
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kSystemKey);
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallEntries + places.SystemName);
    DeleteTree(places.InstallDir);
    for (const std::string& folder : GroupFolders(places.ProgramGroup)) DeleteTree(folder);
    // The uninstaller is copied only when missing: an old copy would outlive a rebuilt one.
    char windows[MAX_PATH + 1] = {};
    if (GetWindowsDirectoryA(windows, MAX_PATH)) DeleteFileA((WithBackslash(windows) + "zidaveru.exe").c_str());
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS) {
        std::string kept;
        bool taken = false;
        // Rebuilds PATH without the entries under the install directory, joining the remaining
        // entries with ';'.
        for (const std::string& entry : SplitPath(MachinePath())) {
            if (StartsWithNoCase(Utf8ToAnsi(entry), places.InstallDir))
                taken = true;
            else
                kept += (kept.empty() ? "" : ";") + entry;
        }
        const std::wstring wide = Utf8ToWide(kept);
        // Written only when an entry was actually removed, so an untouched PATH keeps its original
        // type. The size counts the terminating NUL.
        if (taken)
            RegSetValueExW(key, L"PATH", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
}

// Collects every line with its CR trimmed and converted from ANSI, then returns the last count
// lines, each indented by two spaces. With count 3 and 10 lines, the last three are returned; a
// shorter file is returned whole.
std::string LastLines(const std::string& file, int count) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(AnsiToUtf8(line));
    }
    std::string out;
    for (std::size_t i = lines.size() > static_cast<std::size_t>(count) ? lines.size() - count : 0; i < lines.size();
         ++i)
        out += "  " + lines[i] + "\n";
    return out;
}

}  // namespace kor::story
