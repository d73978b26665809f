#include "cli/console_signals.h"

#include <csignal>
#include <pthread.h>

namespace tavrin::cli {
namespace {

// SIGUSR1 is this program's own way to end the waiting thread.
sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    return set;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this, set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0 || signal == SIGUSR1) return;
            if (!received_.exchange(true) && onStop_) onStop_();
        }
    });
}

StopSignals::~StopSignals() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
    // A Ctrl-C that came after the last wait stays pending; drop it rather
    // than let it kill the process on unblocking.
    const sigset_t set = stopSet();
    struct sigaction ignore {};
    struct sigaction oldInt {}, oldTerm {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGTERM, &ignore, &oldTerm);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
}

}  // namespace tavrin::cli
