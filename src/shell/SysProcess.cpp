// Starting a program of the system and waiting for it.
#include "shell/SysProcess.h"

#include <windows.h>

#include "platform/Handles.h"

namespace kor {

std::optional<unsigned long> RunAndWait(const std::string& program, const std::string& arguments,
                                        unsigned short showCommand) {
    // Never cut: a shortened command line could name another file.
    std::string commandLine = program + " " + arguments;
    // STARTF_USESHOWWINDOW is what makes the new process take wShowWindow for its first window;
    // without the flag showCommand would be ignored.
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showCommand;
    PROCESS_INFORMATION process{};
    // With no application name, CreateProcessA takes the program from the first token of
    // commandLine, which must be a writable buffer. No handles are inherited.
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &process))
        return std::nullopt;
    // Both returned handles are owned here, so they are closed on every return below, a failed
    // wait too.
    TKernelHandle processHandle(process.hProcess), threadHandle(process.hThread);
    if (WaitForSingleObject(processHandle.Get(), INFINITE) != WAIT_OBJECT_0) return std::nullopt;
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(processHandle.Get(), &exitCode)) return std::nullopt;
    return exitCode;
}

std::string SystemProgram(const std::string& fileName) {
    char buffer[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryA(buffer, sizeof buffer);
    // A length at or above the buffer size is the size the path would need, so the bare file name
    // is returned instead.
    if (length == 0 || length >= sizeof buffer) return fileName;
    std::string path = std::string(buffer, length);
    if (path.back() != '\\') path += '\\';
    path += fileName;
    // The quotes keep the command-line parse from ending the program's name at a blank.
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

}  // namespace kor
