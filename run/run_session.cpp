// SPDX-License-Identifier: MIT
#include "run/run_session.h"

namespace tavrin {

// Ties the engine, the bar, the observers and the records together for one run at a time. Start
// begins the record, marks the run as running and starts the engine, whose reports come back
// through the EngineReports methods and go on to the observers. A run closes in two steps: ended()
// tells the observers and clears running_, and End() completes the record. Observers are called
// with mutex_ held, so they must not call Refresh, CurrentWait or a start from inside a report.
RunSession::RunSession(RunObserver& observer, SerialPort& port, Clock& clock, RunRecords* records)
    : records_(records), observers_{&observer}, bar_(clock), engine_(*this, port, clock) {}

RunSession::~RunSession() {
    if (recordId_.empty()) return;
    // The front end went before the run's end: the record still gets it.
    engine_.Cancel();
    End(engine_.WaitUntilIdle());
}

void RunSession::AddObserver(RunObserver& observer) {
    std::lock_guard lock(mutex_);
    observers_.push_back(&observer);
}

ImageLoad RunSession::OpenImage(const std::string& path) {
    const ImageLoad load = engine_.LoadImageFile(path);
    if (load.status == LoadStatus::Loaded) {
        // Path, load and plan change together, so that a start record never mixes two images.
        imagePath_ = path;
        load_ = load;
        plan_ = PlanDownload(load.header, load.familyMatch);
    }
    return load;
}

ImageLoad RunSession::UseCheckedImage(const std::string& path, const ImageLoad& load) {
    const ImageLoad used = engine_.UseCheckedImage(path, load);
    // Refused while a run is under way: the image in use stays.
    if (engine_.IsBusy()) return used;
    imagePath_ = path;
    load_ = used;
    plan_ = PlanDownload(used.header, used.familyMatch);
    return used;
}

StartResult RunSession::StartDownload(const std::string& port, const std::string& portName) {
    return Start(RunKind::Download, port, portName);
}

StartResult RunSession::StartTest(const std::string& port, const std::string& portName) {
    return Start(RunKind::Test, port, portName);
}

StartResult RunSession::Start(RunKind kind, const std::string& port, const std::string& portName) {
    const bool download = kind == RunKind::Download;
    // Null for a test even when an image is loaded, and for a download before any image was taken.
    const ImageLoad* load = download && load_ ? &*load_ : nullptr;
    // Begun before the checks below, so that a refused start leaves a record too.
    if (records_) {
        recordId_ = download ? records_->Begin("download", port, portName, imagePath_, load, &plan_, unitTag_)
                             : records_->Begin("test", port, portName, {}, nullptr, nullptr, unitTag_);
    }
    std::optional<RunEnd> refusal;
    bool underWay = false;
    {
        std::lock_guard lock(mutex_);
        underWay = running_;  // the last run has not reported its end yet
    }
    if (underWay) {
        refusal = EndWithoutRun(kind, Outcome::ThreadFailed, "a download is running");
    } else if (download && (!load || load->status != LoadStatus::Loaded)) {
        // Nothing of an image that was refused is sent.
        refusal = EndWithoutRun(kind, Outcome::FileError, load ? load->reason : "no image is loaded");
    } else {
        {
            // Set before the engine starts, because its thread may report before the start call
            // returns, and reports are dropped while running_ is false. The lock is let go again
            // before that call, as the reports need it.
            std::lock_guard lock(mutex_);
            start_ = {kind, port, download ? std::optional(plan_) : std::nullopt};
            if (download) bar_.begin(plan_);
            running_ = true;
            startTold_ = false;
        }
        StartResult started = download ? engine_.StartDownload(portName) : engine_.StartTest(portName);
        std::lock_guard lock(mutex_);
        if (started.started) {
            // Does nothing if a report came first and has already told the start.
            TellStartLocked();
            return started;
        }
        // Refused, with nothing sent: no report of it came or comes.
        running_ = false;
        bar_.end(false);
        refusal = std::move(started.refusal);
    }
    // The record takes the refusal before the next line moves it out.
    End(*refusal);
    return StartResult::Refused(std::move(*refusal));
}

// Touches only the records: the engine is not started and the observers hear nothing.
void RunSession::RefuseStart(const std::string& port, const std::string& portName, const RunEnd& refusal) {
    const bool download = refusal.kind == RunKind::Download;
    if (records_) {
        recordId_ = download ? records_->Begin("download", port, portName, imagePath_, load_ ? &*load_ : nullptr, &plan_, unitTag_)
                             : records_->Begin("test", port, portName, {}, nullptr, nullptr, unitTag_);
    }
    End(refusal);
}

// Start and the first report may race to get here; startTold_ lets just one of them tell the
// observers.
void RunSession::TellStartLocked() {
    if (startTold_) return;
    startTold_ = true;
    for (RunObserver* o : observers_) o->started(start_);
}

void RunSession::Cancel() { engine_.Cancel(); }

std::optional<RunProgress> RunSession::Refresh() {
    std::lock_guard lock(mutex_);
    // Waits for `started` to go out, so that a timer's report cannot overtake it.
    if (!running_ || !startTold_ || start_.kind != RunKind::Download || !bar_.counting()) return std::nullopt;
    const RunProgress now = bar_.report(ProgressCause::Time);
    for (RunObserver* o : observers_) o->progress(now);
    return now;
}

RunEnd RunSession::Wait() { return engine_.WaitUntilIdle(); }

void RunSession::End(const RunEnd& end) {
    if (records_ && !recordId_.empty()) records_->End(recordId_, end);
    // An empty id keeps a second End, or the destructor, from writing to the record again.
    recordId_.clear();
}

void RunSession::statusText(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    TellStartLocked();
    for (RunObserver* o : observers_) o->statusText(text);
}

void RunSession::progress(const ProgressReport& report) {
    std::lock_guard lock(mutex_);
    if (!running_ || start_.kind != RunKind::Download) return;
    TellStartLocked();
    bar_.bytes(report);
    const RunProgress now = bar_.report(ProgressCause::Bytes);
    for (RunObserver* o : observers_) o->progress(now);
}

void RunSession::waiting(const WorkerWait& wait) {
    std::lock_guard lock(mutex_);
    // Nothing goes out here: the wait only changes the time left, which the next report shows.
    if (running_) bar_.wait(wait);
}

std::optional<WorkerWait> RunSession::CurrentWait() {
    std::lock_guard lock(mutex_);
    return bar_.currentWait();
}

void RunSession::ended(const RunEnd& end) {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    // A run may end without any status or progress, and `started` still has to come before its
    // end.
    TellStartLocked();
    if (start_.kind == RunKind::Download) {
        // Only now may the bar be full; a run that ended otherwise stays
        // where it stopped, without the time left.
        bar_.end(end.outcome == Outcome::Complete);
        const RunProgress last = bar_.report(ProgressCause::End);
        for (RunObserver* o : observers_) o->progress(last);
    }
    for (RunObserver* o : observers_) o->ended(end);
    // From here on late reports are dropped and the next start is accepted.
    running_ = false;
}

}  // namespace tavrin
