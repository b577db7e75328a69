/* The demo viewer's extension library. During the questions it asks, in a window of its own,
 * how the viewer should start: with the sample data or empty. Perform writes the viewer's
 * configuration with that answer and reports the "Samples" subsystem below the viewer as set
 * up only when the samples are wanted (left unmarked, the installer removes the samples' files
 * again). In a removal it deletes the configuration and reports everything below as removed.
 * It asks in Russian on a Windows whose user interface is Russian, in English elsewhere. When
 * nobody is at the screen it asks nothing: the viewer starts with the samples, its default. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "korlib.h"

#define EXPORT __declspec(dllexport)

static uint8_t* tree;
static char installPath[MAX_PATH];
static uint32_t mode = KORLIB_MODE_INSTALL;
static uint32_t level = KORLIB_LEVEL_DEFAULTS;
static int wantSamples = 1;
static int unattended;
static TKorLogCallback logLine;
static TKorHideProgressCallback hideProgress;
static TKorShowProgressCallback showProgress;

static void Say(const char* text) {
    if (logLine) logLine(text);
}

/* Sets the state byte of every record below the given one whose short name is name (or of
 * every record below it when name is null). */
static void SetBelow(uint8_t* record, const char* name, uint8_t state) {
    for (int32_t i = 0; i < KorTreeChildCount(record); ++i) {
        uint8_t* child = KorTreeChild(record, i);
        int32_t length;
        const char* shortName = KorTreeText(child, 2, &length);
        if (!name || ((size_t)length == strlen(name) && memcmp(shortName, name, (size_t)length) == 0))
            *KorTreeState(child) = state;
        SetBelow(child, name, state);
    }
}

static void ConfigPath(char* path, size_t size) { snprintf(path, size, "%s\\viewer.cfg", installPath); }

EXPORT KORLIB_BOOL KORLIB_CALL SetExternalParameter(const char* parameter) { return 1; }
EXPORT KORLIB_BOOL KORLIB_CALL SetIUGRegim(uint32_t value) {
    mode = value & 0xff;
    return mode == KORLIB_MODE_INSTALL || mode == KORLIB_MODE_UNINSTALL;
}
EXPORT void KORLIB_CALL SetQuestionsLevel(uint32_t value) { level = value & 0xff; }
EXPORT void KORLIB_CALL SetUnattended(KORLIB_BOOL value) { unattended = value != 0; }
EXPORT void KORLIB_CALL SetPath(const char* path) { lstrcpynA(installPath, path, sizeof(installPath)); }
EXPORT void KORLIB_CALL SetClientNumber(int32_t number) {}
EXPORT void KORLIB_CALL SetSessionName(const char* name) {}
EXPORT void KORLIB_CALL SetProgressCallBack(TKorProgressCallback callback) {}
EXPORT void KORLIB_CALL SetLogCallBack(TKorLogCallback callback) { logLine = callback; }
EXPORT void KORLIB_CALL SetHideProgressCallBack(TKorHideProgressCallback callback) { hideProgress = callback; }
EXPORT void KORLIB_CALL SetShowProgressCallBack(TKorShowProgressCallback callback) { showProgress = callback; }
EXPORT KORLIB_BOOL KORLIB_CALL SetTreePointer(uint8_t* buffer) {
    tree = buffer;
    return buffer != NULL;
}

EXPORT uint32_t KORLIB_CALL AskQuestions(void) {
    if (mode != KORLIB_MODE_INSTALL) return KORLIB_DONE;
    if (unattended) {
        wantSamples = 1;
        Say("demoask: unattended, the defaults are taken: the viewer starts with the samples");
        return KORLIB_DONE;
    }
    if (hideProgress) hideProgress();
    const int russian = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
    const wchar_t* question;
    if (level == KORLIB_LEVEL_DETAILED)
        question = russian ? L"Как должен запускаться просмотрщик?\n\nДа: с примерами данных (примеры будут "
                             L"установлены).\nНет: пустым (примеры не устанавливаются).\nОтмена: прервать всю установку."
                           : L"How should the viewer start?\n\nYes: with the sample data (the samples are installed).\n"
                             L"No: empty (the samples are left out).\nCancel: stop the whole installation.";
    else
        question = russian ? L"Запускать просмотрщик с примерами данных?" : L"Should the viewer start with the sample data?";
    /* Wide, so the Russian text shows whatever the ANSI code page. */
    int answer = MessageBoxW(NULL, question, L"Korvelane Demo Viewer",
                             MB_YESNOCANCEL | MB_ICONQUESTION | MB_TASKMODAL | MB_SETFOREGROUND);
    if (showProgress) showProgress();
    if (answer == IDCANCEL) {
        Say("demoask: the user stopped the installation");
        return KORLIB_ABORT_REQUESTED;
    }
    wantSamples = answer == IDYES;
    return KORLIB_DONE;
}

EXPORT uint32_t KORLIB_CALL Perform(void) {
    char path[MAX_PATH + 16];
    ConfigPath(path, sizeof(path));
    if (mode == KORLIB_MODE_UNINSTALL) {
        DeleteFileA(path);
        if (tree) SetBelow(tree, NULL, 1);
        Say("demoask: viewer configuration removed");
        return KORLIB_DONE;
    }
    FILE* file = fopen(path, "w");
    if (!file) {
        Say("demoask: cannot write the viewer configuration");
        return KORLIB_FAILED;
    }
    fprintf(file, "[Viewer]\nstart=%s\n", wantSamples ? "samples" : "empty");
    fclose(file);
    if (tree) SetBelow(tree, "Samples", wantSamples ? 1 : 0);
    Say(wantSamples ? "demoask: the viewer starts with the samples" : "demoask: the viewer starts empty");
    return KORLIB_DONE;
}

EXPORT void KORLIB_CALL UserAbort(void) {
    char path[MAX_PATH + 16];
    ConfigPath(path, sizeof(path));
    if (mode == KORLIB_MODE_INSTALL) DeleteFileA(path);
}
EXPORT void KORLIB_CALL UserSuspendThread(void) {}
EXPORT void KORLIB_CALL UserResumeThread(void) {}
