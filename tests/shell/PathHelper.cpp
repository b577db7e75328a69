// A PATH change in a process of its own, so a test can let Wine report the 9x family to it:
//   shell_path_helper add|remove DIRECTORY backup|nobackup
// Exit code 0 when the change was made, 1 when it failed (the reason on standard output),
// 2 for wrong arguments, 3 when the system does not report the 9x family.
#include <windows.h>

#include <cstdio>
#include <string>

#include "shell/envpath.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    if (kor::CurrentPlatformId() == VER_PLATFORM_WIN32_NT) return 3;
    std::string error;
    bool ok =
        kor::ChangeSystemPath(argv[2], std::string(argv[1]) == "add", std::string(argv[3]) == "backup", error, false);
    if (!ok) std::printf("%s\n", error.c_str());
    return ok ? 0 : 1;
}
