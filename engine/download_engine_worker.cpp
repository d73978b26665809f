// SPDX-License-Identifier: MIT
// DownloadEngine: the worker that paces a download, and how one ends.
#include "engine/download_engine.h"
#include "protocol/download_states.h"
#include "protocol/download_steps.h"
#include "engine/message_texts.h"
#include "protocol/packets.h"

namespace tavrin {

void DownloadEngine::WorkerMain() {
    DownloadWorker();
    {
        // However the worker ended, the port is free again once it has.
        std::lock_guard lock(portMutex_);
        ReleasePortLocked();
    }
    {
        std::lock_guard lock(idleMutex_);
        busy_ = false;
    }
    idleChanged_.notify_all();
    if (idleListener_) idleListener_();
}

int DownloadEngine::DownloadWorker() {
    StateRecord& r = record_;
    if (r.m_nState == state::kTestCode) return SendTestCode();

    ended_ = false;
    unreadableSince_.reset();
    stepEnd_ = clock_.now();
    while (r.m_nState != state::kTestCode) {
        // The delay runs from the end of the previous step's write, so the
        // gap on the wire is the protocol's delay and not more.
        const Clock::TimePoint deadline = stepEnd_ + StepDelay(r.m_nState);
        {
            std::lock_guard lock(waitMutex_);
            wait_ = WorkerWait{r.m_nState, stepEnd_};
        }
        const Clock::TimePoint now = clock_.now();
        const Clock::Duration delay = deadline > now ? deadline - now : Clock::Duration::zero();
        prepared_.ready = false;
        if (clock_.waitForStopPreparing(r.m_hStopEvent, delay, [this] { PrepareStep(); })) {
            if (portLost_ && !stopping_) {
                // Once End is out the device has every byte, and a device
                // that resets (or a simulator that exits) may well take the
                // line with it: the wait for it runs on.
                if (r.m_nState == state::kWaitForDevice || r.m_nState == state::kFinished) {
                    portLost_ = false;
                    r.m_hStopEvent.reset();
                    continue;
                }
                EndDownload(DownloadOutcome::WriteFailed, text::kWriteFail);
                return 0;
            }
            r.m_hStopEvent.reset();
            return 0;
        }
        if (r.m_bRunning != 1) {
            // Cancel has cleared the flag and is about to set the stop event.
            stepEnd_ = clock_.now();
            continue;
        }
        if (r.m_nState == state::kFinished) {
            Status(text::kDownloadComplete);
            FinishDownload();
            SetOutcome(DownloadOutcome::Complete);
            return 0;
        }
        stepWrote_ = false;
        DownloadStep();
        if (ended_) return 0;
        if (!stepWrote_) stepEnd_ = clock_.now();
    }
    return 0;
}

std::optional<WorkerWait> DownloadEngine::CurrentWait() const {
    std::lock_guard lock(waitMutex_);
    return wait_;
}

void DownloadEngine::FinishDownload() {
    window_.enableDownloadButton(false);
    ClosePortSession();
    BackToIdle(true);
}

void DownloadEngine::BackToIdle(bool downloadButton) {
    if (downloadButton) {
        window_.enableDownloadButton(true);
        window_.setDownloadButtonText(text::kDownloadCaption);
    }
    window_.enableQuitButton(true);
    window_.enablePortList(true);
}

int DownloadEngine::SendTestCode() {
    std::uint8_t packet[kPacketBufferSize];
    if (Send(packet, BuildTestCode(packet)) != PortWork::Done) return 0;
    Status(text::kTestCodeSent);
    ClosePortSession();
    window_.enablePortList(true);
    SetOutcome(DownloadOutcome::Complete);
    return 0;
}

void DownloadEngine::EndDownload(DownloadOutcome outcome, const char* message, const std::string& detail) {
    ended_ = true;
    SetOutcome(outcome);
    {
        std::lock_guard lock(portMutex_);
        ClosePortSessionLocked();
    }
    if (stopping_) return;  // Cancel has already put the window back
    window_.messageBox(message, MessageButtons::Ok, detail);
    BackToIdle(!testRun_);
}

}  // namespace tavrin
