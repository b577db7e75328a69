// The demo product's story as a person lives it: setup.exe started on the product's folder and
// its wizard, progress window and message boxes driven from outside (clicks and keys on the
// real windows), then what the run left on the machine read back from Windows. Shared by the
// demo command's driver (demo_story.exe, which photographs every step and prints a report)
// and the end-to-end tests (which check what the runs left).
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kor::story {

// What a run does in the wizard.
enum class TRunKind {
    Full,          // a new system, full installation
    Custom,        // a new system, custom installation with the ticks of Toggle flipped
    Change,        // an installed system: add and remove, the ticks of Toggle flipped
    Uninstall,     // an installed system: uninstall
    CancelCopying  // a new system, full installation, cancelled in the progress window
};

// What is told to end the program once the copying has begun, as a task list's End task or a
// tool that closes windows tells it: a close request to one of its windows or to every top-level
// window of the process (hidden ones too, as a request to end a program reaches them), a quit
// request to its message loop, or the question whether the Windows session may end.
enum class TInterrupt { None, CloseBackdrop, CloseWizard, CloseProgress, CloseEveryWindow, QuitLoop, EndSession };

struct TRunPlan {
    TRunKind Kind = TRunKind::Full;
    std::vector<std::string> Toggle;  // short names of the subsystems whose tick is flipped
    std::string SystemName;           // as the description names it
    bool English = false;             // the language of the description, so of every window
    TInterrupt Interrupt = TInterrupt::None;
    bool StopWhenAsked = true;  // the answer to the Cancel question that an interrupt brings up
};

struct TBox {
    std::string Text;  // UTF-8, as shown
    std::string Caption;
};

struct TRunResult {
    DWORD ExitCode = 0xFFFFFFFF;
    std::vector<TBox> Boxes;
    std::vector<std::string> Pages;  // captions of the wizard pages passed, in order
    std::string Failure;             // what kept the run from going as planned; empty when it did
    bool SessionEndRefused = false;  // the program said no to the end of the session
};

// Called at every page, dialog and message box with a name for it ("03-type"); the demo's
// driver takes a picture there, the tests pass nothing.
using TShoot = std::function<void(const std::string& name)>;

// Runs commandLine (setup.exe in workDir when empty) in workDir with tempDir as its TMP (the
// process's own when empty), steps through the run as planned and answers every message box
// with its default button (the cancel question with Yes). When the command is the uninstaller,
// the windows are those of the installer it starts. Every step waits for what it did to show,
// never a fixed time; the run gives up after timeoutSeconds (generous: a loaded machine under
// Wine may take minutes where another takes seconds). A cancel or an interrupt needs the tests'
// setup.exe that holds the copying half-way (HeldSetupMain.cpp): it lands there, and the
// copying goes on once its effect shows, so it never comes too late on a busy machine.
TRunResult Perform(const TRunPlan& plan, const std::string& commandLine, const std::string& workDir,
                   const std::string& tempDir, const TShoot& shoot, int timeoutSeconds = 300);

// The command the Windows list of installed programs runs to remove the system; empty when the
// system has no entry there. The quiet one is what deployment tools run instead.
std::string UninstallCommand(const std::string& systemName);
std::string QuietUninstallCommand(const std::string& systemName);

// A run nobody drives: the command started as Perform starts it and left to end by itself,
// while every top-level window that shows anywhere on the screen meanwhile is noted. A window
// ends the run at once (its process is ended): nobody would be there to answer it.
struct TSilentRun {
    DWORD ExitCode = 0xFFFFFFFF;
    std::vector<std::string> Windows;  // "class: title" of each window that showed
    std::string Failure;               // empty when the run ended by itself in time
};
TSilentRun RunSilently(const std::string& commandLine, const std::string& workDir, const std::string& tempDir,
                       int timeoutSeconds = 300);
// The same with the tests' setup.exe, held half-way through its copying (HeldSetupMain.cpp):
// whileHeld acts on the process there, and the copying goes on once it has returned. A run that
// is never held fails.
TSilentRun RunSilently(const std::string& commandLine, const std::string& workDir, const std::string& tempDir,
                       const std::function<void(DWORD processId)>& whileHeld, int timeoutSeconds = 300);

// Asks every top-level window of the process, hidden ones too, whether the Windows session may
// end, and tells them it does not (as Windows does once any refuses); true when one refused.
bool SessionEndRefused(DWORD processId);

// What Windows holds of an installed system.
struct TMachine {
    std::map<std::string, unsigned long long> Files;  // below the installation directory: size
    std::string UninstInf;                            // the use-count file, as written
    std::map<std::string, std::string> Registry;      // the system's key: "Sub\\Name" -> value
    std::map<std::string, std::string> UninstallEntry;
    std::vector<std::string> PathEntries;  // entries of the machine's PATH inside the installation
    std::vector<std::string> Shortcuts;    // files in the program group's folders (menus, desktops)
};

struct TSystemPlaces {
    std::string InstallDir;  // ANSI, as the description gives it
    std::string ProgramGroup;
    std::string SystemName;
};

// The suite runs every program under both ANSI code pages; a story of several minutes is worth
// having once: each language under the code page of its users' machines (KOR_EXPECT_ACP names
// the page of this run; without it, every language runs).
bool OnItsUsersCodePage(bool english);

// A path the build passes (a Unix one) as the Windows programs see it: Wine maps the Unix root to
// drive Z:.
std::string WinePath(std::string path);
// A copy of the demo product as the build assembled it in productDir, in workDir, its
// description set to the language given. Empty when it went well, else what went wrong.
std::string CopyDemoProduct(const std::string& productDir, const std::string& workDir, bool english);

// The folders of the program group in the program menus and on the desktops (common and the
// user's): the installer puts the menu links and the desktop links in a folder of the group's name.
std::vector<std::string> GroupFolders(const std::string& group);
TMachine Inspect(const TSystemPlaces& places);

// The archives' use counts in uninst.inf ("name" -> UsesCount), and the files each lists.
struct TUninstInf {
    std::map<std::string, int> Uses;
    std::map<std::string, std::set<std::string>> Files;
};
TUninstInf ParseUninstInf(const std::string& text);
std::string Describe(const TMachine& machine);
// Takes away whatever an earlier run left of the system, so the next starts on a clean machine.
void Clean(const TSystemPlaces& places);
// The last lines of a text file in the ANSI code page, as UTF-8.
std::string LastLines(const std::string& file, int count);

}  // namespace kor::story
