#pragma once
// The application object with its event loop, which also runs the calls queued for the main thread,
// the timers and idle processing; and the toolkit's start.

#include "toolkit/FMX.Types.h"

#include <exception>
#include <functional>

namespace tk {

class TCommonCustomForm;

using TExceptionEvent = std::function<void(TFmxObject* sender, std::exception_ptr error)>;
using TIdleEvent = std::function<void(TFmxObject* sender, bool& done)>;

class TApplication {
  public:
    static TApplication& Instance();

    // Makes the Qt application, records the main thread for the call queue and installs the
    // wake-up hook, so that calls queued by workers run in this loop.
    void Initialize();
    void Finalize();
    template <class F> F* CreateForm() {
        F* form = new F(nullptr);
        if (!FMainForm) FMainForm = form;
        return form;
    }
    TCommonCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCommonCustomForm* form) { FMainForm = form; }

    // Shows the main form and runs the loop until Terminate; frees the forms at the end.
    void Run();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Waits up to 1 ms for the next event and handles what arrived (queued calls, timers, input,
    // painting); then idle processing when nothing was pending.
    void HandleMessage();
    // Handles everything that is pending without waiting.
    void ProcessMessages();
    // One step of a modal loop that is not the toolkit's: idle processing, then a wait of at most
    // 1 ms for the next event, which is handled (the platform hook sees it first).
    void PumpOnce();
    void DoIdle();
    // Reports an exception raised by an event handler: OnException, else the message on stderr.
    void HandleException(std::exception_ptr error);

    TIdleEvent OnIdle;
    TExceptionEvent OnException;

  private:
    void DispatchPending(int maxWaitMs);
    void RunToolkitWork();
    TCommonCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FInitialized = false;
};

inline TApplication& Application() {
    return TApplication::Instance();
}

// The toolkit's start: registers its classes with the class registry; the end takes them out again.
void InitializeToolkit();
void FinalizeToolkit();

} // namespace tk
