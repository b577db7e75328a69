/* The small DLLs of the library-path tests, one per build definition:
   KOR_LIBPATH_MARKER  stands for a DLL someone else planted: loading it appends its own path
                       to the file KOR_LIBPATH_MARKER names, so a test sees that it was loaded;
   KOR_LIBPATH_DEP     a library another one imports from;
   KOR_LIBPATH_USER    a library that imports from KOR_LIBPATH_DEP, which lies beside it. */
#include <windows.h>

#if defined(KOR_LIBPATH_MARKER)

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char marker[MAX_PATH], module[MAX_PATH];
        DWORD written = 0;
        DWORD n = GetEnvironmentVariableA("KOR_LIBPATH_MARKER", marker, sizeof(marker));
        if (n == 0 || n >= sizeof(marker)) return TRUE;
        n = GetModuleFileNameA(self, module, sizeof(module));
        HANDLE file = CreateFileA(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        if (file == INVALID_HANDLE_VALUE) return TRUE;
        WriteFile(file, module, n, &written, NULL);
        WriteFile(file, "\r\n", 2, &written, NULL);
        CloseHandle(file);
    }
    return TRUE;
}

#elif defined(KOR_LIBPATH_DEP)

__declspec(dllexport) int KorLibpathDepValue(void) { return 42; }

#elif defined(KOR_LIBPATH_USER)

__declspec(dllimport) int KorLibpathDepValue(void);
__declspec(dllexport) int KorLibpathUserValue(void) { return KorLibpathDepValue() + 1; }

#endif
