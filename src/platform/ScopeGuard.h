// Undoing on every way out of a scope: a guard runs its action when the scope is left, by a
// return or by an exception, unless it was dismissed. For the state a step sets for its length
// (a flag, the current directory) and the clean-up only a failure needs (dismissed on success).
#pragma once

#include <utility>

namespace kor {

// The action runs in the destructor, so it must not throw.
template <typename TAction>
class TScopeGuard {
public:
    explicit TScopeGuard(TAction action) : action_(std::move(action)) {}
    ~TScopeGuard() {
        if (armed_) action_();
    }
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

    // The scope ended as it should: the action is not needed.
    void Dismiss() { armed_ = false; }

private:
    TAction action_;
    bool armed_ = true;
};

}  // namespace kor
