/*
 * Holds two independent lock records. One is a list of process ids behind its own mutex, existing
 * only between Init and DeInit. The other is a nested deactivate-lock counter behind a separate
 * mutex that lives for the whole program.
 */
#include "uikit/VX.ForegroundWindowLock.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace vx {

namespace {

// Created by Init and freed by DeInit. Each process call returns early while it is absent, so
// IsProcessLocked answers false before Init.
struct TLockState {
    std::mutex Section;
    std::vector<uint32_t> Processes;
};

// Init and DeInit are called from start-up and shut-down only, never alongside the others.
std::unique_ptr<TLockState>& State() {
    static std::unique_ptr<TLockState> state;
    return state;
}

std::mutex& CounterSection() {
    static std::mutex section;
    return section;
}

// Kept outside TLockState, so the deactivate lock works without Init and keeps its count across
// DeInit.
int& DeactivateLocks() {
    static int count = 0;
    return count;
}

} // namespace

void TvxForegroundWindowLock::Init() {
    if (!State()) State() = std::make_unique<TLockState>();
}

void TvxForegroundWindowLock::DeInit() {
    State().reset();
}

void TvxForegroundWindowLock::AddProcessLock(uint32_t processId) {
    if (!State()) return;
    std::lock_guard lock(State()->Section);
    // The same id may be added twice; it then needs two removals, since RemProcessLock erases only
    // the first match.
    State()->Processes.push_back(processId);
}

void TvxForegroundWindowLock::RemProcessLock(uint32_t processId) {
    if (!State()) return;
    std::lock_guard lock(State()->Section);
    auto& list = State()->Processes;
    if (auto it = std::find(list.begin(), list.end(), processId); it != list.end()) list.erase(it);
}

bool TvxForegroundWindowLock::IsProcessLocked(uint32_t processId) {
    if (!State()) return false;
    std::lock_guard lock(State()->Section);
    const auto& list = State()->Processes;
    return std::find(list.begin(), list.end(), processId) != list.end();
}

void TvxForegroundWindowLock::EnterDeactivateLock() {
    std::lock_guard lock(CounterSection());
    ++DeactivateLocks();
}

void TvxForegroundWindowLock::LeaveDeactivateLock() {
    std::lock_guard lock(CounterSection());
    --DeactivateLocks();
}

bool TvxForegroundWindowLock::IsDeactivateLock() {
    std::lock_guard lock(CounterSection());
    // Example: Leave without a matching Enter takes the count to -1, and one later Enter brings it
    // back to 0, still reading as unlocked.
    return DeactivateLocks() > 0;
}

} // namespace vx
