// Tests of the engine's reporting point: the cooperative pause holds the installation thread
// at its next report with the progress lock free and the log usable, and cancellation stops it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestSupport.h"
#include "engine/Progress.h"
#include "platform/LogFiles.h"

namespace kor {
namespace {

constexpr auto kTimeout = std::chrono::seconds(20);

TEST(Progress, PauseHoldsTheEngineWithTheLockFreeUntilResumed) {
    test::TScratchDir dir;
    TLogFile log;
    log.WriteHeader = false;
    log.SetFileName(dir / "korinst.log");

    TProgress progress;
    std::atomic<int> reports{0};
    std::thread engine([&] {
        for (int step = 0;; ++step) {
            log.Write(" step " + std::to_string(step));
            if (!progress.SetProgress(step % 101, "Extracting", 0)) return;
            ++reports;
        }
    });

    progress.Pause();
    ASSERT_TRUE(progress.WaitUntilHeld(kTimeout));
    const int held = reports;
    // The question the window shows now takes the lock and writes the log.
    ASSERT_TRUE(progress.ProgressLock.try_lock());
    progress.ProgressLock.unlock();
    EXPECT_NO_THROW(log.Write(" Installation is not complete. Abort installation?"));
    TProgressSnapshot seen = progress.Snapshot();
    EXPECT_EQ(seen.ProgressText, "Extracting");
    EXPECT_EQ(reports, held);  // nothing moves while the gate is closed

    // "No": the engine goes on. "Yes" on a second question: it stops at its next report.
    progress.Resume();
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (reports < held + 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GE(reports, held + 5) << "the engine did not go on after Resume";
    progress.Pause();
    ASSERT_TRUE(progress.WaitUntilHeld(kTimeout));
    progress.Terminate();
    progress.Resume();
    engine.join();
    EXPECT_TRUE(progress.Terminated());
    EXPECT_FALSE(progress.SetPosition(7));
    EXPECT_EQ(progress.Snapshot().Position, 7);
}

TEST(Progress, ReportsKeepTheTextAndExtraWhenOnlyThePositionMoves) {
    TProgress progress;
    EXPECT_TRUE(progress.SetProgress(10, "Copying files", 3));
    progress.AddPosition(5);
    EXPECT_TRUE(progress.SetPosition(40));
    TProgressSnapshot seen = progress.Snapshot();
    EXPECT_EQ(seen.Position, 40);
    EXPECT_EQ(seen.ProgressText, "Copying files");
    EXPECT_EQ(seen.ProgressExtra, 3);
    progress.AddPosition(5);
    EXPECT_EQ(progress.Snapshot().Position, 45);
}

}  // namespace
}  // namespace kor
