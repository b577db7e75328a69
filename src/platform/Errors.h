// The program's error class family. Every unexpected condition is thrown as an Exception
// whose class name is shown to the user together with its message ("class name : message").
//
// One rule for the text of every error and every message: it is UTF-8. A name that comes from
// a file or the registry (ANSI bytes) is converted with AnsiToUtf8 where it is put into the
// text, system error texts are read wide and converted; the log, which is written in the ANSI
// code page, converts back with Utf8ToAnsi, and the screen shows the text through the wide API.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace kor {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    // Name of the error's class as shown in messages and the log.
    virtual const char* ClassName() const noexcept { return "Exception"; }
    std::string Message() const { return what(); }
};

#define KOR_DECLARE_ERROR(Name, Base)                                     \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        const char* ClassName() const noexcept override { return #Name; } \
    }

KOR_DECLARE_ERROR(EConvertError, Exception);    // text that is not a number
KOR_DECLARE_ERROR(EInOutError, Exception);      // a file operation failed
KOR_DECLARE_ERROR(EFOpenError, EInOutError);    // a file could not be opened
KOR_DECLARE_ERROR(EFCreateError, EInOutError);  // a file could not be created
KOR_DECLARE_ERROR(EReadError, EInOutError);     // a read stopped short
KOR_DECLARE_ERROR(EWriteError, EInOutError);    // a write stored fewer bytes than asked
KOR_DECLARE_ERROR(EOSError, Exception);         // a system call failed

// The class name and message of an error as messages show them ("Exception" for a standard
// error, "Unknown" for anything else).
std::pair<std::string, std::string> ErrorClassAndMessage(const std::exception_ptr& error);

// Text of the last system error (errno or GetLastError), UTF-8, for error messages.
std::string LastSystemErrorText();

}  // namespace kor
