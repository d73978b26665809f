// SPDX-License-Identifier: MIT
// DownloadEngine: the worker that paces a download, and how one ends.
#include "engine/download_engine.h"
#include "engine/exit_codes.h"
#include "protocol/download_steps.h"
#include "engine/message_texts.h"
#include "protocol/download_states.h"
#include "protocol/packets.h"

namespace tavrin {

void DownloadEngine::WorkerMain() {
    DownloadWorker();
    {
        // However the worker ended, the port is free again once it has.
        std::lock_guard lock(portMutex_);
        ReleasePortLocked();
    }
    RunEnd end;
    {
        std::lock_guard lock(endMutex_);
        if (outcome_ == Outcome::Running) {
            // The worker stopped without an ending of its own (the stop event
            // with nobody cancelling): nothing more was sent.
            end_ = EndWithoutRun(runKind_, Outcome::Cancelled);
            outcome_ = Outcome::Cancelled;
        }
        end_.bytesSent = bootSent_ + mainSent_;
        end = end_;
        busy_ = false;
    }
    // Once the engine is idle: whoever hears it may start the next run.
    window_.ended(end);
    {
        std::lock_guard lock(endMutex_);
        endReported_ = true;
    }
    idleChanged_.notify_all();
}

void DownloadEngine::DownloadWorker() {
    StateRecord& r = stateRecord_;
    phase_ = ProgressPhase::Main;
    bootSent_ = mainSent_ = 0;
    if (r.m_nState == state::kTestCode) {
        SendTestCode();
        return;
    }

    ended_ = false;
    unreadableSince_.reset();
    stepEnd_ = clock_.now();
    while (r.m_nState != state::kTestCode) {
        // The delay runs from the end of the previous step's write, so the
        // gap on the wire is the protocol's delay and not more.
        const Clock::TimePoint deadline = stepEnd_ + StepDelay(r.m_nState);
        if (!stopping_) window_.waiting({r.m_nState, stepEnd_, r.m_nSentInSection});
        const Clock::TimePoint now = clock_.now();
        const Clock::Duration delay = deadline > now ? deadline - now : Clock::Duration::zero();
        prepared_.ready = false;
        if (clock_.waitForStopPreparing(r.m_stopEvent, delay, [this] { PrepareStep(); })) {
            if (portLost_ && !stopping_) {
                // Once End is out the device has every byte, and a device
                // that resets (or a simulator that exits) may well take the
                // line with it: the wait for it runs on.
                if (r.m_nState == state::kWaitForDevice || r.m_nState == state::kFinished) {
                    portLost_ = false;
                    r.m_stopEvent.reset();
                    continue;
                }
                EndDownload(Outcome::WriteFailed, text::kWriteFail);
                return;
            }
            r.m_stopEvent.reset();
            return;
        }
        if (!r.m_bRunning || stopping_) {
            // Cancel has begun (it may have cut a write short) and is about
            // to set the stop event: no step more, and no completion.
            stepEnd_ = clock_.now();
            continue;
        }
        if (r.m_nState == state::kFinished) {
            Complete(RunKind::Download, text::kDownloadComplete);
            return;
        }
        stepWrote_ = false;
        DownloadStep();
        if (ended_) return;
        if (!stepWrote_) stepEnd_ = clock_.now();
    }
}

void DownloadEngine::SendTestCode() {
    std::uint8_t packet[kPacketBufferSize];
    if (Send(packet, BuildTestCode(packet)) != PortWork::Done) return;
    Complete(RunKind::Test, text::kTestCodeSent);
}

void DownloadEngine::Complete(RunKind kind, const char* message) {
    RunEnd end;
    end.kind = kind;
    end.outcome = Outcome::Complete;
    end.message = message;
    end.exitCode = kExitOk;
    // The end is settled before its text is shown: a Cancel (a signal) that
    // comes once "Download Complete!" is up finds the run complete and leaves
    // it so. One that came first keeps the run cancelled, and the text unsaid.
    if (SetEnd(std::move(end))) window_.statusText(message);
    ClosePortSession();
}

void DownloadEngine::EndDownload(Outcome outcome, const char* message, const std::string& reason) {
    // A port failure says why as the port did; once the run has begun, a
    // file error is the image gone or changed under it, not an image refused
    // before anything was sent.
    RunEnd end = PortFailure(runKind_, outcome, message);
    if (outcome == Outcome::FileError) {
        end.reason = reason;
        end.reasonCode.clear();
    }
    EndDownload(std::move(end));
}

void DownloadEngine::EndWithFileError(const std::string& reason) {
    EndDownload(Outcome::FileError, text::kFileError, reason);
}

void DownloadEngine::EndDownload(RunEnd end) {
    ended_ = true;
    SetEnd(std::move(end));
    std::lock_guard lock(portMutex_);
    ClosePortSessionLocked();
}

}  // namespace tavrin
