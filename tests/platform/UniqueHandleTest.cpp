// Tests of the owning handle: every handle it took is closed exactly once, whatever moves; and
// of the scope guard: its undo runs on every way out but the dismissed one.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/ScopeGuard.h"
#include "platform/UniqueHandle.h"

namespace kor {
namespace {

std::vector<int> gClosed;

struct TCountingTraits {
    using Handle = int;
    static Handle Invalid() { return -1; }
    static void Close(Handle h) { gClosed.push_back(h); }
};
using THandle = TUniqueHandle<TCountingTraits>;

TEST(UniqueHandle, ClosesEachHandleOnceThroughMovesResetsAndRelease) {
    gClosed.clear();
    {
        THandle a(1);
        THandle b(std::move(a));
        EXPECT_FALSE(a.IsValid());
        EXPECT_EQ(b.Get(), 1);
        THandle c(2);
        c = std::move(b);  // 2 is closed, 1 moves on
        EXPECT_EQ(gClosed, std::vector<int>{2});
        c.Reset(3);  // 1 is closed
        EXPECT_EQ(c.Release(), 3);
        EXPECT_FALSE(c);
        THandle d(4);
        d = std::move(d);  // self-move keeps the handle
        EXPECT_EQ(d.Get(), 4);
        THandle empty;
        empty.Reset();  // nothing to close
    }
    EXPECT_EQ(gClosed, (std::vector<int>{2, 1, 4}));  // 3 was released, never closed
}

TEST(ScopeGuard, UndoesOnAReturnAndOnAnExceptionButNotWhenDismissed) {
    struct TCase {
        const char* Name;
        bool Throw, Dismiss;
        int Undone;
    };
    const TCase cases[] = {{"return", false, false, 1}, {"exception", true, false, 1}, {"dismissed", false, true, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        int undone = 0;
        auto scope = [&] {
            TScopeGuard guard([&undone] { ++undone; });
            if (c.Throw) throw std::runtime_error("left early");
            if (c.Dismiss) guard.Dismiss();
        };
        if (c.Throw)
            EXPECT_THROW(scope(), std::runtime_error);
        else
            scope();
        EXPECT_EQ(undone, c.Undone);
    }
}

}  // namespace
}  // namespace kor
