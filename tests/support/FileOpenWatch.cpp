/*
 * Watches one path for open and access events on a non-blocking inotify descriptor; Touched drains
 * what queued, so each call reports only events since the last.
 */
#include "tests/support/FileOpenWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

namespace vx::test {

FileOpenWatch::FileOpenWatch(const std::string& path) : FDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (FDescriptor < 0 || inotify_add_watch(FDescriptor, path.c_str(), IN_OPEN | IN_ACCESS) < 0)
        throw std::runtime_error("cannot watch " + path);
}

FileOpenWatch::~FileOpenWatch() {
    if (FDescriptor >= 0) close(FDescriptor);
}

bool FileOpenWatch::Touched() {
    alignas(inotify_event) char buffer[4096];
    bool touched = false;
    // Non-blocking, the read fails once the queue is empty and ends the loop.
    while (read(FDescriptor, buffer, sizeof buffer) > 0)
        touched = true;
    return touched;
}

} // namespace vx::test
