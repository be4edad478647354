#include "foundation/VX.EndSignals.h"

#include "foundation/VX.Thread.h"
#include "runtime/Exceptions.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vx {

namespace {

sigset_t EndSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

[[noreturn]] void RaiseOSError(const char* what) {
    throw EOSError(std::string(what) + ": " + SysErrorMessage(errno));
}

} // namespace

TvxEndSignals::TvxEndSignals(std::function<void(int)> handler) : FHandler(std::move(handler)) {
    const sigset_t set = EndSignalSet();
    sigset_t before;
    if (const int error = pthread_sigmask(SIG_BLOCK, &set, &before); error != 0) {
        errno = error;
        RaiseOSError("Cannot block the end signals");
    }
    // Without the thread that waits for them the signals go back to what they did, so that they still
    // end the process rather than stay pending for ever.
    try {
        FSignals = signalfd(-1, &set, SFD_CLOEXEC);
        if (FSignals < 0) RaiseOSError("Cannot wait for the end signals");
        FStop = eventfd(0, EFD_CLOEXEC);
        if (FStop < 0) RaiseOSError("Cannot wait for the end signals");
        FThread = StartThread([this] { Wait(); });
    } catch (...) {
        if (FStop >= 0) close(FStop);
        if (FSignals >= 0) close(FSignals);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
}

std::unique_ptr<TvxEndSignals>
TvxEndSignals::TryWatch(std::function<void(int)> handler,
                        const std::function<void(const std::string&)>& warning) {
    try {
        return std::make_unique<TvxEndSignals>(std::move(handler));
    } catch (const Exception& error) {
        warning(error.Message());
        return nullptr;
    }
}

TvxEndSignals::~TvxEndSignals() {
    FStopping = true;
    const uint64_t one = 1;
    while (write(FStop, &one, sizeof one) < 0 && errno == EINTR) {
    }
    FThread.join();
    close(FStop);
    close(FSignals);
}

void TvxEndSignals::Wait() {
    pollfd fds[2] = {{FSignals, POLLIN, 0}, {FStop, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            // poll may fail for good (EINVAL once the open-file limit is below two handles, ENOMEM): the
            // signals would then stay blocked and pending for ever.
            WaitWithoutPoll();
            return;
        }
        if (fds[1].revents) return;
        signalfd_siginfo info;
        if (read(FSignals, &info, sizeof info) == ssize_t(sizeof info)) FHandler(int(info.ssi_signo));
    }
}

// Needs no handle and no memory, at the cost of looking at the stop flag a few times a second.
void TvxEndSignals::WaitWithoutPoll() {
    const sigset_t set = EndSignalSet();
    constexpr timespec kSlice{0, 100'000'000};
    while (!FStopping) {
        siginfo_t info;
        const int signal = sigtimedwait(&set, &info, &kSlice);
        if (signal > 0 && !FStopping) FHandler(signal);
    }
}

} // namespace vx
