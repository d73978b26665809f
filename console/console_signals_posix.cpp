// SPDX-License-Identifier: MIT
#include <csignal>
#include <pthread.h>
#include <thread>

#include "console/console_signals.h"
#include "console/stop_signal_dispatch.h"

namespace tavrin {

void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
}

// Blocked in this thread and so in every thread made after it; one thread
// takes them with sigwait for the life of the process (ended with it).
void HoldStopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) DeliverStopSignal();
        }
    }).detach();
}

// A process ends on its own after its work here.
void MarkStopWork(bool) {}

}  // namespace tavrin
