// SPDX-License-Identifier: MIT
// DownloadEngine, the window's side: Start, Test and Cancel.
#include <system_error>

#include "engine/download_engine.h"
#include "protocol/download_states.h"
#include "protocol/download_steps.h"
#include "engine/message_texts.h"
#include "protocol/protocol_settings.h"

namespace tavrin {

bool DownloadEngine::StartWorker() {
    if (record_.m_pWorker.joinable()) record_.m_pWorker.join();  // a worker that has ended
    record_.m_hStopEvent.reset();
    outcome_ = DownloadOutcome::Running;
    busy_ = true;
    try {
        record_.m_pWorker = std::thread([this] { WorkerMain(); });
    } catch (const std::system_error&) {
        std::lock_guard lock(idleMutex_);
        busy_ = false;
        outcome_ = DownloadOutcome::None;
        return false;
    }
    return true;
}

std::optional<std::string> DownloadEngine::SelectedPortOrComplain() {
    std::optional<std::string> port = window_.selectedPortText();
    if (!port) window_.messageBox(text::kOpenFail, MessageButtons::Ok, "No port is selected.");
    return port;
}

bool DownloadEngine::OpenFirstSession(const std::string& port, const LineSetting& setting) {
    record_.m_strPort = port;
    record_.m_bRunning = 1;
    bool opened = false;
    {
        std::lock_guard lock(portMutex_);
        stopping_ = false;
        portLost_ = false;
        PortResult claimed = port_.claim(record_.m_strPort);
        if (!claimed) {
            std::lock_guard errorLock(errorMutex_);
            lastPortError_ = claimed.reason;
        } else {
            opened = OpenPortLocked(record_.m_strPort, setting);
            if (!opened) port_.release();
        }
    }
    if (!opened) {
        window_.messageBox(text::kOpenFail, MessageButtons::Ok, LastPortError());
        record_.m_bRunning = 0;
    }
    return opened;
}

StartResult DownloadEngine::StartDownload() {
    StateRecord& r = record_;
    if (busy_) return StartResult::Busy;
    if (!imageLoaded_) return StartResult::NoImage;

    const std::optional<std::string> port = SelectedPortOrComplain();
    if (!port) return StartResult::NoPort;

    // Send only what was checked: unless the caller has just checked it, the
    // file must still load and hold what it held when it was loaded (the
    // header and every block); from then on each read is held to that.
    if (!imageCheckedForStart_) {
        const ImageLoad check = LoadImage(r.m_strImagePath);
        if (check.status != LoadStatus::Loaded || check.header.bytes != r.m_header.bytes || !check.fingerprints ||
            !fingerprints_ || !(*check.fingerprints == *fingerprints_)) {
            window_.messageBox(text::kFileError, MessageButtons::Ok);
            return StartResult::ImageRefused;
        }
    }
    imageCheckedForStart_ = false;

    if (!OpenFirstSession(*port, kDownloadOpensAt)) return StartResult::OpenFailed;
    {
        // The last run's wait is over: until this run's worker waits, the
        // time left is the whole estimate.
        std::lock_guard lock(waitMutex_);
        wait_.reset();
    }
    r.m_nState = FirstStateOf(ChoosePath(r.m_bHasBoot, r.m_bFamilyMatch));
    r.m_nSection = 0;
    r.m_nSentInSection = 0;

    // The window turns busy before the worker runs: a worker that ends at
    // once must find it busy to put it back to idle.
    window_.setDownloadButtonText(text::kCancelCaption);
    window_.enableQuitButton(false);
    window_.enablePortList(false);
    testRun_ = false;
    if (!StartWorker()) {
        {
            std::lock_guard lock(portMutex_);
            ReleasePortLocked();
        }
        BackToIdle(true);
        window_.messageBox(text::kThreadFail, MessageButtons::Ok);
        return StartResult::ThreadFailed;
    }
    return StartResult::Started;
}

StartResult DownloadEngine::StartTest() {
    StateRecord& r = record_;
    if (busy_) return StartResult::Busy;
    const std::optional<std::string> port = SelectedPortOrComplain();
    if (!port) return StartResult::NoPort;
    if (!OpenFirstSession(*port, S115O)) return StartResult::OpenFailed;
    r.m_nState = state::kTestCode;
    testRun_ = true;
    if (!StartWorker()) {
        {
            std::lock_guard lock(portMutex_);
            ReleasePortLocked();
        }
        window_.messageBox(text::kThreadFail, MessageButtons::Ok);
        return StartResult::ThreadFailed;
    }
    return StartResult::Started;
}

bool DownloadEngine::RequestCancel() {
    if (!busy_) return false;
    if (window_.messageBox(text::kStopQuestion, MessageButtons::OkCancel) != MessageAnswer::Ok) return false;
    return CancelRunning();
}

void DownloadEngine::Cancel() { CancelRunning(); }

bool DownloadEngine::CancelRunning() {
    if (!busy_) return false;
    const bool test = testRun_;
    // Raised before taking the lock: the worker may take it again right
    // after the port work it is doing now, and must find the flag then.
    stopping_ = true;
    // A write under way ends now instead of at its timeout, so Cancel does
    // not wait behind a port that stopped draining.
    port_.abortWrite();
    if (!test) window_.enableDownloadButton(false);
    {
        // Waits for a step's port work in progress; after this the worker
        // sends nothing more.
        std::lock_guard lock(portMutex_);
        record_.m_bRunning = 0;
        record_.m_hRxGate.set();
        port_.wake();
        if (record_.m_pWatcher.joinable()) record_.m_pWatcher.join();
        // Before the stop: the worker ends at it, and whoever waits for the
        // end must find the outcome.
        SetOutcome(DownloadOutcome::Cancelled);
        record_.m_hStopEvent.set();
        port_.release();
    }
    BackToIdle(!test);
    return true;
}

}  // namespace tavrin
