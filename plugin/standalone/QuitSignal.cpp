// A signal handler may only set a flag; a timer on the message thread reads it.
#include "plugin/standalone/QuitSignal.h"

#include <csignal>

namespace qel::standalone
{
namespace
{
volatile std::sig_atomic_t terminateRequested = 0;

// Short enough that a session manager's wait for the app is never noticed.
constexpr int pollMilliseconds = 100;

void onTerminate (int)
{
    terminateRequested = 1;
}
} // namespace

QuitSignal::QuitSignal (std::function<void()> onQuitToCall) : onQuit (std::move (onQuitToCall))
{
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    startTimer (pollMilliseconds);
}

QuitSignal::~QuitSignal()
{
    std::signal (SIGTERM, SIG_DFL);
}

void QuitSignal::timerCallback()
{
    if (terminateRequested == 0)
        return;

    stopTimer();
    onQuit();
}
} // namespace qel::standalone
