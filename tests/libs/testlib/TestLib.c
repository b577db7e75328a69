/* A subsystem library for the loader's tests. Its answers come from its subsystem's Parameter
 * text, "key=value;key=value", read from the tree buffer (SetTreePointer) and again from
 * SetExternalParameter:
 *   SetExternalParameter, SetIUGRegim, SetTreePointer, AskQuestions, Perform = the 32-bit
 *       result (decimal or 0x...; default 1);
 *   clear=Name,Name    Perform sets the state byte of these subsystems of its buffer to 0;
 *   set=Name,Name      ... and of these to 1;
 *   scribble=1         Perform overwrites the child count of its own record with garbage;
 *   progress=N         Perform reports N through ProgressCallback and records the answer;
 *   wait=resume        Perform signals the event named by KOR_TESTLIB_EVENT and waits (up to
 *                      60 s) until UserResumeThread has been called;
 *   fault=Export       that export touches address 0 (a hardware fault);
 *   raise=Export       that export raises an exception it does not handle itself.
 * Every call is appended as one line to the file named by KOR_TESTLIB_RECORD: the library's
 * file name, the export and its argument (the whole 4-byte slot of a byte argument, the tree
 * buffer in hex). With KOR_TESTLIB_UI_THREAD set to a thread id, the calls that care about
 * their thread add " ui" or " other".
 * Built with KOR_TESTLIB_PERFORM_ONLY it exports nothing but Perform; built with
 * KOR_TESTLIB_CDECL its SetPath is (wrongly) cdecl, leaving its argument on a 32-bit stack;
 * built with KOR_TESTLIB_NO_UNATTENDED it lacks SetUnattended, as a library older than it. */
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "korlib.h"

#define EXPORT __declspec(dllexport)
#ifdef KOR_TESTLIB_CDECL
#define PATH_CALL __cdecl
#else
#define PATH_CALL KORLIB_CALL
#endif

static HMODULE self;
static char parameter[1024];
static __attribute__((unused)) uint8_t* tree;
static TKorProgressCallback progressCallback;
static TKorLogCallback logCallback;
static __attribute__((unused)) TKorHideProgressCallback hideCallback;
static __attribute__((unused)) TKorShowProgressCallback showCallback;
static HANDLE resumed;

static void Record(const char* format, ...);
static const char* Thread(void);

/* A copy named *.bpl stands for the shared run-time package: it records its loading and
 * unloading. */
static int IsPackage(void) {
    char module[MAX_PATH];
    DWORD n = GetModuleFileNameA(self, module, sizeof(module));
    return n > 4 && lstrcmpiA(module + n - 4, ".bpl") == 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        resumed = CreateEventA(NULL, TRUE, FALSE, NULL);
        if (IsPackage()) Record("package loaded%s", Thread());
    } else if (reason == DLL_PROCESS_DETACH) {
        if (IsPackage()) Record("package unloaded%s", Thread());
        if (resumed) CloseHandle(resumed);
    }
    return TRUE;
}

static void Record(const char* format, ...) {
    char path[MAX_PATH], module[MAX_PATH], line[8192];
    DWORD n = GetEnvironmentVariableA("KOR_TESTLIB_RECORD", path, sizeof(path));
    if (n == 0 || n >= sizeof(path)) return;
    GetModuleFileNameA(self, module, sizeof(module));
    const char* name = strrchr(module, '\\') ? strrchr(module, '\\') + 1 : module;
    int used = snprintf(line, sizeof(line), "%s ", name);
    va_list args;
    va_start(args, format);
    vsnprintf(line + used, sizeof(line) - (size_t)used, format, args);
    va_end(args);
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written;
    strcat(line, "\n");
    WriteFile(file, line, (DWORD)strlen(line), &written, NULL);
    CloseHandle(file);
}

static const char* Thread(void) {
    char id[32];
    DWORD n = GetEnvironmentVariableA("KOR_TESTLIB_UI_THREAD", id, sizeof(id));
    if (n == 0 || n >= sizeof(id)) return "";
    return strtoul(id, NULL, 10) == GetCurrentThreadId() ? " ui" : " other";
}

/* The value of key in the parameter text, copied into value; 0 when absent. */
static int Value(const char* key, char* value, size_t size) {
    size_t keyLength = strlen(key);
    const char* p = parameter;
    while (*p) {
        const char* end = strchr(p, ';');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length > keyLength && strncmp(p, key, keyLength) == 0 && p[keyLength] == '=') {
            size_t n = length - keyLength - 1;
            if (n >= size) n = size - 1;
            memcpy(value, p + keyLength + 1, n);
            value[n] = 0;
            return 1;
        }
        p += length + (end ? 1 : 0);
    }
    return 0;
}

static uint32_t Answer(const char* exportName) {
    char value[64];
    return Value(exportName, value, sizeof(value)) ? (uint32_t)strtoul(value, NULL, 0) : 1u;
}

static void FaultIf(const char* exportName) {
    char value[64];
    if (Value("fault", value, sizeof(value)) && strcmp(value, exportName) == 0) *(volatile int*)0 = 1;
    if (Value("raise", value, sizeof(value)) && strcmp(value, exportName) == 0)
        RaiseException(0xE0424242, EXCEPTION_NONCONTINUABLE, 0, NULL);
}

static __attribute__((unused)) void SetParameter(const char* text, size_t length) {
    if (length >= sizeof(parameter)) length = sizeof(parameter) - 1;
    memcpy(parameter, text, length);
    parameter[length] = 0;
}

#ifndef KOR_TESTLIB_PERFORM_ONLY

EXPORT KORLIB_BOOL KORLIB_CALL SetExternalParameter(const char* text) {
    SetParameter(text, strlen(text));
    Record("SetExternalParameter(%s)", text);
    FaultIf("SetExternalParameter");
    return Answer("SetExternalParameter");
}

EXPORT KORLIB_BOOL KORLIB_CALL SetIUGRegim(uint32_t mode) {
    Record("SetIUGRegim(%lu)", (unsigned long)mode);
    return Answer("SetIUGRegim");
}

EXPORT void KORLIB_CALL SetQuestionsLevel(uint32_t level) { Record("SetQuestionsLevel(%lu)", (unsigned long)level); }
#ifndef KOR_TESTLIB_NO_UNATTENDED
EXPORT void KORLIB_CALL SetUnattended(KORLIB_BOOL unattended) {
    Record("SetUnattended(%lu)", (unsigned long)unattended);
}
#endif
EXPORT void PATH_CALL SetPath(const char* path) { Record("SetPath(%s)", path); }
EXPORT void KORLIB_CALL SetClientNumber(int32_t number) { Record("SetClientNumber(%ld)", (long)number); }
EXPORT void KORLIB_CALL SetSessionName(const char* name) { Record("SetSessionName(%s)", name); }

EXPORT void KORLIB_CALL SetProgressCallBack(TKorProgressCallback callback) {
    progressCallback = callback;
    Record("SetProgressCallBack(%s)", callback ? "set" : "null");
}
EXPORT void KORLIB_CALL SetLogCallBack(TKorLogCallback callback) {
    logCallback = callback;
    Record("SetLogCallBack(%s)", callback ? "set" : "null");
}
EXPORT void KORLIB_CALL SetHideProgressCallBack(TKorHideProgressCallback callback) {
    hideCallback = callback;
    Record("SetHideProgressCallBack(%s)", callback ? "set" : "null");
}
EXPORT void KORLIB_CALL SetShowProgressCallBack(TKorShowProgressCallback callback) {
    showCallback = callback;
    Record("SetShowProgressCallBack(%s)", callback ? "set" : "null");
}

EXPORT KORLIB_BOOL KORLIB_CALL SetTreePointer(uint8_t* buffer) {
    int32_t total = KorTreeInt(buffer) + 4, length;
    char hex[4096];
    int i;
    tree = buffer;
    const char* text = KorTreeText(buffer, 1, &length);
    SetParameter(text, (size_t)length);
    for (i = 0; i < total && i * 2 + 2 < (int)sizeof(hex); ++i) sprintf(hex + i * 2, "%02x", buffer[i]);
    hex[i * 2] = 0;
    Record("SetTreePointer(%s)", hex);
    return Answer("SetTreePointer");
}

EXPORT uint32_t KORLIB_CALL AskQuestions(void) {
    Record("AskQuestions()%s", Thread());
    FaultIf("AskQuestions");
    if (hideCallback) hideCallback();
    if (showCallback) showCallback();
    return Answer("AskQuestions");
}

EXPORT void KORLIB_CALL UserAbort(void) { Record("UserAbort()"); }
EXPORT void KORLIB_CALL UserSuspendThread(void) { Record("UserSuspendThread()%s", Thread()); }
EXPORT void KORLIB_CALL UserResumeThread(void) {
    Record("UserResumeThread()%s", Thread());
    SetEvent(resumed);
}

/* Sets the state byte of every record of the subtree whose short name is in the list. */
static void Mark(uint8_t* record, const char* list, uint8_t state) {
    int32_t length, i;
    const char* name = KorTreeText(record, 2, &length);
    char item[256];
    const char* p = list;
    while (*p) {
        const char* end = strchr(p, ',');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        if (n < sizeof(item)) {
            memcpy(item, p, n);
            item[n] = 0;
            if ((size_t)length == n && memcmp(name, item, n) == 0) *KorTreeState(record) = state;
        }
        p += n + (end ? 1 : 0);
    }
    for (i = 0; i < KorTreeChildCount(record); ++i) Mark(KorTreeChild(record, i), list, state);
}

#endif

EXPORT uint32_t KORLIB_CALL Perform(void) {
    char value[512];
    Record("Perform()%s", Thread());
    FaultIf("Perform");
    if (logCallback) logCallback("testlib: performing");
    if (Value("wait", value, sizeof(value))) {
        char name[256];
        DWORD n = GetEnvironmentVariableA("KOR_TESTLIB_EVENT", name, sizeof(name));
        if (n > 0 && n < sizeof(name)) {
            HANDLE inPerform = OpenEventA(EVENT_MODIFY_STATE, FALSE, name);
            if (inPerform) {
                SetEvent(inPerform);
                CloseHandle(inPerform);
            }
        }
        Record("Perform resumed %s", WaitForSingleObject(resumed, 60000) == WAIT_OBJECT_0 ? "yes" : "timed out");
    }
    if (Value("progress", value, sizeof(value)) && progressCallback)
        Record("ProgressCallback(%s) = %lu", value,
               (unsigned long)progressCallback((int32_t)atoi(value), "working", 7));
#ifndef KOR_TESTLIB_PERFORM_ONLY
    if (tree && Value("set", value, sizeof(value))) Mark(tree, value, 1);
    if (tree && Value("clear", value, sizeof(value))) Mark(tree, value, 0);
    if (tree && Value("scribble", value, sizeof(value))) {
        uint8_t* count = tree + 8 + KorTreeInt(tree + 4);
        count[0] = 0x7f, count[1] = 0xff, count[2] = 0xff, count[3] = 0x7f;
    }
#endif
    return Answer("Perform");
}
