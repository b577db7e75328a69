/* korlib.h - the contract between the installer and a subsystem's extension library.
 *
 * A subsystem names its library in the installation description ("Library=ext.dll"). The
 * installer loads it while it installs or removes the subsystem and calls the functions below
 * by their exact, undecorated names. Every export is optional: a missing one is not called.
 * See GUIDE.md beside this header for what is called when, on which thread, and what each
 * answer does.
 *
 * Binary rules (the installer is a 32-bit program; a 64-bit build of it follows the same rules
 * with the one calling convention of x64):
 *  - every function and callback is __stdcall; the callee removes its argument from the stack;
 *  - exports carry undecorated names ("Perform", not "_Perform@0"): with MSVC or mingw use a
 *    .def file, or -Wl,--kill-at with mingw;
 *  - of a result the installer reads only the lowest byte; a one-byte argument (mode, level)
 *    occupies a full 4-byte stack slot and only its low byte carries a value;
 *  - texts are zero-terminated single-byte texts in the ANSI code page; the installer keeps
 *    every text and the tree buffer it hands over unchanged and valid until it unloads the
 *    library, so a library may keep the pointers.
 */
#ifndef KORLIB_H
#define KORLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define KORLIB_CALL __stdcall
#else
#define KORLIB_CALL
#endif

/* Results of AskQuestions and Perform. Any other value is ignored (the subsystem is dropped
 * without a question). */
enum {
    KORLIB_FAILED = 0,         /* the installer asks the user whether to abort everything */
    KORLIB_DONE = 1,           /* the subsystem goes on */
    KORLIB_ABORT_REQUESTED = 2 /* the whole installation (removal) is to stop */
};

/* Modes handed to SetIUGRegim. */
enum { KORLIB_MODE_INSTALL = 1, KORLIB_MODE_UNINSTALL = 2 };
/* Levels handed to SetQuestionsLevel. */
enum { KORLIB_LEVEL_DEFAULTS = 1, KORLIB_LEVEL_DETAILED = 2 };

/* A Boolean result: zero is false, anything else true (only the low byte is read). */
typedef uint32_t KORLIB_BOOL;

/* --- Callbacks the installer hands to the library --------------------------------------- */

/* Shows position (0..100) and text in the progress window. Returns false (0) once the user has
 * confirmed a cancellation: stop the work and return from Perform. extra is kept and ignored.
 * Callable from any thread of the library. */
typedef KORLIB_BOOL(KORLIB_CALL* TKorProgressCallback)(int32_t position, const char* text, int32_t extra);
/* Writes one line to the installation log, unchanged. */
typedef void(KORLIB_CALL* TKorLogCallback)(const char* text);
/* Hide and show the installer's progress window, around a window of the library's own. */
typedef void(KORLIB_CALL* TKorHideProgressCallback)(void);
typedef void(KORLIB_CALL* TKorShowProgressCallback)(void);

/* --- The seventeen exports, by exact name ----------------------------------------------- */

/* Called first: the subsystem's "Parameter" text. Return false to refuse it. */
typedef KORLIB_BOOL(KORLIB_CALL* TKorSetExternalParameter)(const char* parameter);
/* KORLIB_MODE_INSTALL or KORLIB_MODE_UNINSTALL (low byte). Return false if unsupported. */
typedef KORLIB_BOOL(KORLIB_CALL* TKorSetIUGRegim)(uint32_t mode);
/* KORLIB_LEVEL_DEFAULTS or KORLIB_LEVEL_DETAILED (low byte). Result ignored. */
typedef void(KORLIB_CALL* TKorSetQuestionsLevel)(uint32_t level);
/* 1 when nobody is at the screen (an unattended run), else 0; called right after
 * SetQuestionsLevel, in both modes. When 1, AskQuestions takes the library's defaults, and the
 * library shows nothing, then or later: no window, no dialog, no message box (nobody would
 * answer it and the run would wait for ever); the log callback is the place to say what was
 * taken. A library without this export is not told, and its AskQuestions is called as in any
 * run. */
typedef void(KORLIB_CALL* TKorSetUnattended)(KORLIB_BOOL unattended);
/* The installation directory, without a trailing backslash. */
typedef void(KORLIB_CALL* TKorSetPath)(const char* path);
/* Always 0 from this installer. */
typedef void(KORLIB_CALL* TKorSetClientNumber)(int32_t clientNumber);
/* Always empty from this installer. */
typedef void(KORLIB_CALL* TKorSetSessionName)(const char* sessionName);
typedef void(KORLIB_CALL* TKorSetProgressCallBack)(TKorProgressCallback callback);
typedef void(KORLIB_CALL* TKorSetLogCallBack)(TKorLogCallback callback);
typedef void(KORLIB_CALL* TKorSetHideProgressCallBack)(TKorHideProgressCallback callback);
typedef void(KORLIB_CALL* TKorSetShowProgressCallBack)(TKorShowProgressCallback callback);
/* The tree buffer of the library's subsystem (layout below). Return false to refuse it. */
typedef KORLIB_BOOL(KORLIB_CALL* TKorSetTreePointer)(uint8_t* tree);
/* On the installer's UI thread: ask the user, or take the defaults without a window when
 * SetUnattended said 1. KORLIB_DONE, KORLIB_FAILED or KORLIB_ABORT_REQUESTED. */
typedef uint32_t(KORLIB_CALL* TKorAskQuestions)(void);
/* On the installation thread: do the work. Same results as AskQuestions. */
typedef uint32_t(KORLIB_CALL* TKorPerform)(void);
/* The installation failed or was cancelled after the questions: undo what can be undone. */
typedef void(KORLIB_CALL* TKorUserAbort)(void);
/* On the UI thread, while Perform may be running on the installation thread: pause and go on.
 * They must return promptly and must not wait for the thread inside Perform. */
typedef void(KORLIB_CALL* TKorUserSuspendThread)(void);
typedef void(KORLIB_CALL* TKorUserResumeThread)(void);

/* --- The tree buffer ---------------------------------------------------------------------
 * One node record per subsystem; a record holds its children's records, so the buffer describes
 * the library's subsystem and everything below it. Integers are 32-bit little-endian, no gaps:
 *   +0   length of the rest of the record (total length - 4), children included
 *   +4   InfoLength = 14 + L + P + S
 *   +8   state byte: 0 not done, 1 done (set up, or removed); the only byte a library may
 *        change. The installer hands the subsystems still to be processed over as 0.
 *   +9   the same value again (not read back)
 *   +10  L, then L bytes of the subsystem's "Library" (no terminator)
 *        P, then P bytes of its "Parameter"; S, then S bytes of its "Short name"
 *   +8+InfoLength   number of children, then the children's records in order
 * After Perform the installer reads the state bytes of the subsystems below the library's own
 * back: set 1 for each one you have set up (or removed); one left at 0 counts as not set up
 * (not removed). The library's own subsystem keeps the result of its Perform. Never change a
 * length or a count. */

#define KORLIB_STATE_OFFSET 8

static inline int32_t KorTreeInt(const uint8_t* p) {
    return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}
/* The record's state byte. */
static inline uint8_t* KorTreeState(uint8_t* record) { return record + KORLIB_STATE_OFFSET; }
/* The record's texts: Library, Parameter, Short name. Not zero-terminated: *length bytes. */
static inline const char* KorTreeText(const uint8_t* record, int which, int32_t* length) {
    const uint8_t* p = record + 10;
    for (int i = 0; i < which; ++i) p += 4 + KorTreeInt(p);
    *length = KorTreeInt(p);
    return (const char*)(p + 4);
}
static inline int32_t KorTreeChildCount(const uint8_t* record) { return KorTreeInt(record + 8 + KorTreeInt(record + 4)); }
/* The record of child k (from 0), or null when there is none. */
static inline uint8_t* KorTreeChild(uint8_t* record, int32_t k) {
    int32_t count = KorTreeChildCount(record);
    if (k < 0 || k >= count) return 0;
    uint8_t* p = record + 12 + KorTreeInt(record + 4);
    for (int32_t i = 0; i < k; ++i) p += 4 + KorTreeInt(p);
    return p;
}

#ifdef __cplusplus
}
#endif

#endif /* KORLIB_H */
