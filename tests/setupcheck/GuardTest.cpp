// The checker's guard: whatever a command throws ends in one line and exit code 2.
#include <gtest/gtest.h>

#include <new>
#include <sstream>

#include "Commands.h"
#include "platform/Errors.h"

namespace kor::check {
namespace {

TEST(SetupCheckGuard, EscapingErrorsGiveALineAndExitCode2) {
    // Label tags each failure message; Body stands in for a command; Code and Err are the exit
    // code and the exact error-stream text expected from the guard.
    struct TCase {
        const char* Label;
        std::function<int()> Body;
        int Code;
        std::string Err;
    } cases[] = {
        {"result passes", [] { return 1; }, 1, ""},
        {"own error", []() -> int { throw EConvertError("'x' is not a valid integer value"); }, 2,
         "setupcheck: unexpected error EConvertError: 'x' is not a valid integer value\n"},
        {"library error", []() -> int { throw std::bad_alloc(); }, 2, "setupcheck: unexpected error: std::bad_alloc\n"},
        {"anything else", []() -> int { throw 42; }, 2, "setupcheck: unexpected error\n"},
    };
    for (const TCase& c : cases) {
        // A fresh stream per case, so each comparison sees only that case's output, which is empty
        // when the body returns normally.
        std::ostringstream err;
        // A returned value passes through unchanged (1 stays 1); any exception gives 2.
        EXPECT_EQ(RunGuarded(c.Body, err), c.Code) << c.Label;
        EXPECT_EQ(err.str(), c.Err) << c.Label;
    }
}

}  // namespace
}  // namespace kor::check
