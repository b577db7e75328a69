// The PATH of the machine and of the running installer: the system's SYSTEM and USER
// directories go on the PATH at installation and come off at uninstallation, in the system
// environment on the NT family and in c:\autoexec.bat on the 9x family (Win32 only).
#pragma once

#include <cstdint>
#include <string>

namespace kor {

// dwPlatformId of the running system's version record; 2 (VER_PLATFORM_WIN32_NT) is the NT family.
std::uint32_t CurrentPlatformId();

// Adds dir to the machine's PATH (add) or takes it off. backup matters on the 9x family only
// (the copy c:\autoexec.kor of the file before an addition). announce broadcasts the change
// to the running programs (NT family; a first installation). False with the error's message
// in errorText when the change failed.
bool ChangeSystemPath(const std::string& dir, bool add, bool backup, std::string& errorText, bool announce);

// Puts the installation's EXE, SYSTEM and USER directories in front of the installer's own
// Path, so the libraries it loads later find theirs. Nothing is stored.
void AddProcessPath(const std::string& installDir);

// The NT family's store: the system environment's "Path" in the registry (an expandable
// string) and the process's own Path, both edited in UTF-16; dir is in the ANSI code page.
// A missing value is an empty Path; a key that cannot be opened for writing or a value that
// cannot be read throws EOSError with the reason, and nothing is written.
void EditEnvironmentPath(const std::string& dir, bool add);

// The 9x family's store: batFile (c:\autoexec.bat) and its backup backupFile. The new
// content is written beside the file first and replaces it only when complete.
void EditAutoexec(const std::string& batFile, const std::string& backupFile, const std::string& dir, bool add,
                  bool backup);

// Announces a changed environment to every top-level window, on the UI thread, while the
// caller waits. A window that does not answer within a few seconds is given up.
class TChangeEnvironmentThread {
public:
    static constexpr unsigned kAnswerTimeoutMs = 5000;
    // Runs the announcement on the UI thread and returns when it is done.
    void Execute();
};

}  // namespace kor
