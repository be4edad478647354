#pragma once
// The signals that ask a process to end (SIGTERM from a desktop logging out, SIGHUP from a closed
// terminal, SIGINT from Ctrl+C) as an ordinary call on a thread of their own, where a handler may do
// what a signal handler may not (set flags, queue calls to the main thread). Until the handler has
// run nothing else happens to the process: the program decides how it ends, after a cancelled
// transfer has removed its temporaries.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vx {

class TvxEndSignals {
  public:
    // Blocks the three signals in the calling thread, so also in every thread it starts from now on,
    // and starts the thread that waits for them and calls `handler` with each signal's number. Make it
    // before any other thread starts: a thread started before keeps their default action, which ends
    // the process at once. Raises EOSError or EThread when it cannot be set up, and then leaves the
    // signals as they were.
    explicit TvxEndSignals(std::function<void(int signal)> handler);
    // Stops the waiting thread. The signals stay blocked: one that comes while the process ends changes
    // nothing.
    ~TvxEndSignals();
    TvxEndSignals(const TvxEndSignals&) = delete;
    TvxEndSignals& operator=(const TvxEndSignals&) = delete;

    // The same, or nothing when the system cannot give the thread (the signals then end the process
    // at once, as they do by default); `warning` is told why, for the caller to report.
    static std::unique_ptr<TvxEndSignals> TryWatch(std::function<void(int signal)> handler,
                                                   const std::function<void(const std::string&)>& warning);

  private:
    void Wait();
    // Where poll cannot wait: the signals are taken in slices of a time-out until the stop.
    void WaitWithoutPoll();

    std::function<void(int)> FHandler;
    int FSignals = -1; // signalfd of the three signals
    int FStop = -1;    // eventfd that the destructor writes
    std::atomic<bool> FStopping{false};
    std::thread FThread;
};

} // namespace vx
