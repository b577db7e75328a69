/* The demo tools' extension library: a Perform of a few seconds that reports its progress
 * step by step, pauses between steps while the installer asks the user whether to cancel, and
 * stops cleanly (undoing its work) when the progress callback answers false or the installer
 * tells it to abort. Each step appends a line to "tools-setup.txt" in the installation
 * directory; at the end every subsystem below the tools is reported as set up (or removed).
 * Its progress texts are Russian where the user interface is Russian and the ANSI code page
 * can hold them, English elsewhere. It shows no window of its own, so an unattended run changes
 * nothing for it but a line in the log. */
#include <windows.h>

#include <stdio.h>

#include "korlib.h"

#define EXPORT __declspec(dllexport)

enum { kSteps = 30, kStepMs = 100 };

static uint8_t* tree;
static char installPath[MAX_PATH];
static uint32_t mode = KORLIB_MODE_INSTALL;
static TKorProgressCallback progress;
static TKorLogCallback logLine;
static HANDLE running; /* set: Perform may go on; reset while the installer asks about cancelling */
static int unattended;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        running = CreateEventA(NULL, TRUE, TRUE, NULL);
        return running != NULL;
    }
    if (reason == DLL_PROCESS_DETACH && running) CloseHandle(running);
    return TRUE;
}

static void Say(const char* text) {
    if (logLine) logLine(text);
}

/* The text of one step, in the ANSI code page the installer's callback expects. */
static void StepText(char* text, int size, int step) {
    wchar_t wide[64];
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN && GetACP() == 1251) {
        wsprintfW(wide, L"Настройка инструментов: шаг %d из %d", step, kSteps);
        if (WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, NULL, NULL) > 0) return;
    }
    snprintf(text, (size_t)size, "Setting up the tools: step %d of %d", step, kSteps);
}

static void WorkPath(char* path, size_t size) { snprintf(path, size, "%s\\tools-setup.txt", installPath); }

static void SetAllBelow(uint8_t* record) {
    for (int32_t i = 0; i < KorTreeChildCount(record); ++i) {
        uint8_t* child = KorTreeChild(record, i);
        *KorTreeState(child) = 1;
        SetAllBelow(child);
    }
}

static void Undo(void) {
    char path[MAX_PATH + 24];
    WorkPath(path, sizeof(path));
    DeleteFileA(path);
}

EXPORT KORLIB_BOOL KORLIB_CALL SetExternalParameter(const char* parameter) { return 1; }
EXPORT KORLIB_BOOL KORLIB_CALL SetIUGRegim(uint32_t value) {
    mode = value & 0xff;
    return mode == KORLIB_MODE_INSTALL || mode == KORLIB_MODE_UNINSTALL;
}
EXPORT void KORLIB_CALL SetQuestionsLevel(uint32_t value) {}
EXPORT void KORLIB_CALL SetUnattended(KORLIB_BOOL value) { unattended = value != 0; }
EXPORT void KORLIB_CALL SetPath(const char* path) { lstrcpynA(installPath, path, sizeof(installPath)); }
EXPORT void KORLIB_CALL SetClientNumber(int32_t number) {}
EXPORT void KORLIB_CALL SetSessionName(const char* name) {}
EXPORT void KORLIB_CALL SetProgressCallBack(TKorProgressCallback callback) { progress = callback; }
EXPORT void KORLIB_CALL SetLogCallBack(TKorLogCallback callback) { logLine = callback; }
EXPORT void KORLIB_CALL SetHideProgressCallBack(TKorHideProgressCallback callback) {}
EXPORT void KORLIB_CALL SetShowProgressCallBack(TKorShowProgressCallback callback) {}
EXPORT KORLIB_BOOL KORLIB_CALL SetTreePointer(uint8_t* buffer) {
    tree = buffer;
    return buffer != NULL;
}
EXPORT uint32_t KORLIB_CALL AskQuestions(void) {
    if (unattended) Say("demoprog: unattended, the defaults are taken: the tools are set up whole");
    return KORLIB_DONE;
}

EXPORT uint32_t KORLIB_CALL Perform(void) {
    char path[MAX_PATH + 24], text[96];
    WorkPath(path, sizeof(path));
    if (mode == KORLIB_MODE_UNINSTALL) {
        DeleteFileA(path);
        if (tree) SetAllBelow(tree);
        return KORLIB_DONE;
    }
    for (int step = 0; step < kSteps; ++step) {
        WaitForSingleObject(running, INFINITE);
        StepText(text, sizeof(text), step + 1);
        if (progress && !progress(step * 100 / kSteps, text, 0)) {
            Say("demoprog: cancelled, undoing the tools' set-up");
            Undo();
            return KORLIB_ABORT_REQUESTED;
        }
        FILE* file = fopen(path, step == 0 ? "w" : "a");
        if (!file) {
            Say("demoprog: cannot write tools-setup.txt");
            return KORLIB_FAILED;
        }
        fprintf(file, "step %d\n", step + 1);
        fclose(file);
        Sleep(kStepMs); /* stands for real work */
    }
    if (tree) SetAllBelow(tree);
    Say("demoprog: tools set up");
    return KORLIB_DONE;
}

EXPORT void KORLIB_CALL UserAbort(void) {
    if (mode == KORLIB_MODE_INSTALL) Undo();
}
/* Both only flip the event Perform waits on between its steps: they must not wait for Perform,
 * which may itself be held inside the progress callback while the user is asked. */
EXPORT void KORLIB_CALL UserSuspendThread(void) { ResetEvent(running); }
EXPORT void KORLIB_CALL UserResumeThread(void) { SetEvent(running); }
