// The short-lived threads of the shell work (the environment broadcast, the program-group
// task): each starts, hands its work to the UI thread through the synchronised call and
// ends, while its caller waits for it (Win32 only).
#pragma once

#include <functional>

namespace kor {

// Runs body on a new thread and returns when the thread has ended. On the UI thread the wait
// keeps serving messages, so the thread's synchronised call can run there. What body throws
// is thrown again here; EOSError when the thread cannot be started.
void RunShortLivedThread(const std::function<void()>& body);

}  // namespace kor
