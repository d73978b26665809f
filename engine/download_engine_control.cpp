// SPDX-License-Identifier: MIT
// DownloadEngine, the front end's side: start a download or a test, cancel.
#include <system_error>

#include "engine/download_engine.h"
#include "engine/exit_codes.h"
#include "protocol/download_steps.h"
#include "engine/message_texts.h"
#include "protocol/download_states.h"
#include "protocol/protocol_settings.h"

namespace tavrin {

std::optional<RunEnd> DownloadEngine::StartWorker(RunKind kind) {
    if (stateRecord_.m_worker.joinable()) stateRecord_.m_worker.join();  // a worker that has ended
    stateRecord_.m_stopEvent.reset();
    runKind_ = kind;
    {
        std::lock_guard lock(endMutex_);
        end_ = RunEnd{};
        end_.kind = kind;
        outcome_ = Outcome::Running;
        busy_ = true;
        endSent_ = false;
        endReported_ = false;
    }
    try {
        stateRecord_.m_worker = std::thread([this] { WorkerMain(); });
    } catch (const std::system_error& e) {
        {
            std::lock_guard lock(endMutex_);
            busy_ = false;
            endReported_ = true;
            outcome_ = Outcome::None;
        }
        {
            std::lock_guard lock(portMutex_);
            ReleasePortLocked();
        }
        return EndWithoutRun(kind, Outcome::ThreadFailed, e.what());
    }
    return std::nullopt;
}

RunEnd DownloadEngine::PortFailure(RunKind kind, Outcome outcome, const char* message) const {
    RunEnd end = EndWithoutRun(kind, outcome);
    end.message = message;
    end.exitCode = outcome == Outcome::OpenFailed ? kExitOpenFailed : kExitWriteFailed;
    std::lock_guard lock(errorMutex_);
    end.reason = lastPortError_.reason;
    end.reasonCode = PortCauseName(lastPortError_.cause);
    return end;
}

std::optional<RunEnd> DownloadEngine::OpenFirstSession(RunKind kind, const std::string& port,
                                                      const LineSetting& setting) {
    stateRecord_.m_strPort = port;
    stateRecord_.m_bRunning = true;
    bool opened = false;
    {
        std::lock_guard errorLock(errorMutex_);
        lastPortError_ = PortResult::success();  // nothing of an earlier run's
    }
    {
        std::lock_guard lock(portMutex_);
        stopping_ = false;
        portLost_ = false;
        PortResult claimed = port_.claim(stateRecord_.m_strPort);
        if (!claimed) {
            std::lock_guard errorLock(errorMutex_);
            lastPortError_ = std::move(claimed);
        } else {
            opened = OpenPortLocked(stateRecord_.m_strPort, setting);
            if (!opened) port_.release();
        }
    }
    if (opened) return std::nullopt;
    stateRecord_.m_bRunning = false;
    return PortFailure(kind, Outcome::OpenFailed, text::kOpenFail);
}

StartResult DownloadEngine::StartDownload(const std::string& port) {
    StateRecord& r = stateRecord_;
    if (busy_) return StartResult::Refused(EndWithoutRun(RunKind::Download, Outcome::ThreadFailed, "a download is running"));
    if (!imageLoaded_) return StartResult::Refused(EndWithoutRun(RunKind::Download, Outcome::FileError, "no image is loaded"));
    if (port.empty()) {
        RunEnd refusal = EndWithoutRun(RunKind::Download, Outcome::OpenFailed, "No port is selected.");
        return StartResult::Refused(std::move(refusal));
    }

    // Send only what was checked: unless the caller has just checked it, the
    // file must still load and hold what it held when it was loaded (the
    // header and every block); from then on each read is held to that.
    if (!imageCheckedForStart_) {
        const ImageLoad check = LoadImage(r.m_strImagePath);
        if (check.status != LoadStatus::Loaded || check.header.bytes != r.m_header.bytes || !check.fingerprints ||
            !fingerprints_ || !(*check.fingerprints == *fingerprints_)) {
            const std::string why = check.status != LoadStatus::Loaded
                                        ? check.reason
                                        : std::string("the image has changed since it was opened");
            return StartResult::Refused(EndWithoutRun(RunKind::Download, Outcome::FileError, why));
        }
    }
    imageCheckedForStart_ = false;

    if (std::optional<RunEnd> refusal = OpenFirstSession(RunKind::Download, port, kDownloadOpensAt))
        return StartResult::Refused(std::move(*refusal));
    r.m_nState = FirstStateOf(ChoosePath(r.m_bHasBoot, r.m_bFamilyMatch));
    r.m_nSection = 0;
    r.m_nSentInSection = 0;
    if (std::optional<RunEnd> refusal = StartWorker(RunKind::Download)) return StartResult::Refused(std::move(*refusal));
    return StartResult::Started();
}

StartResult DownloadEngine::StartTest(const std::string& port) {
    if (busy_) return StartResult::Refused(EndWithoutRun(RunKind::Test, Outcome::ThreadFailed, "a download is running"));
    if (port.empty()) return StartResult::Refused(EndWithoutRun(RunKind::Test, Outcome::OpenFailed, "No port is selected."));
    if (std::optional<RunEnd> refusal = OpenFirstSession(RunKind::Test, port, S115O))
        return StartResult::Refused(std::move(*refusal));
    stateRecord_.m_nState = state::kTestCode;
    if (std::optional<RunEnd> refusal = StartWorker(RunKind::Test)) return StartResult::Refused(std::move(*refusal));
    return StartResult::Started();
}

RunEnd DownloadEngine::CancelledEndLocked() const {
    RunEnd end = EndWithoutRun(runKind_, Outcome::Cancelled);
    if (endSent_) {
        end.message = text::kCancelledAfterEnd;
        end.reason = text::kDeviceHasTheImage;
    }
    return end;
}

void DownloadEngine::Cancel() {
    if (!busy_) return;
    // Raised before taking the lock: the worker may take it again right
    // after the port work it is doing now, and must find the flag then.
    stopping_ = true;
    // A write under way ends now instead of at its timeout, so Cancel does
    // not wait behind a port that stopped draining.
    port_.abortWrite();
    {
        // Waits for a step's port work in progress; after this the worker
        // sends nothing more.
        std::lock_guard lock(portMutex_);
        StopWatcherLocked();
        // Before the stop: the worker ends at it and reports this end.
        SetEnd(CancelledEndLocked());
        stateRecord_.m_stopEvent.set();
        port_.release();
    }
}

}  // namespace tavrin
