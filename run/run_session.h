// SPDX-License-Identifier: MIT
#pragma once
// One run at a time on one port, whoever asks for it (the window's buttons,
// each port of `download`, `test`): take an image as it was checked, plan
// its download, start a download or a test, cancel, wait, end. The session
// writes each run's start and end records itself, and tells its observers
// what happens (started, status, progress, ended), the progress worked out
// from what the engine pushes (its bytes and its waits): no front end reads
// the engine. Starts, cancels, waits and ends come from one thread (the
// window's, or the command's); the reports come on the engine's threads, or
// on the caller's for Refresh.

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/download_engine.h"
#include "engine/download_plan.h"
#include "engine/engine_reports.h"
#include "engine/run_end.h"
#include "image/image_loader.h"
#include "run/progress_bar_model.h"
#include "run/run_observer.h"
#include "run/run_records.h"
#include "serial/serial_port.h"

namespace tavrin {

class RunSession final : private EngineReports {
public:
    // `observer`, `port`, `clock` and `records` (none: no records) outlive
    // the session.
    RunSession(RunObserver& observer, SerialPort& port, Clock& clock, RunRecords* records = nullptr);
    // Stops a running run; its end record is written if nobody ended it.
    ~RunSession() override;
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Another observer, told everything the first is; before a run starts.
    void AddObserver(RunObserver& observer);

    // Loads and checks an image (all or nothing: one that fails leaves the
    // image before in use). Refused while a run is under way.
    ImageLoad OpenImage(const std::string& path);
    // Takes an image the caller has just checked (one check for several
    // ports), loaded or not: a refused one refuses the download's start with
    // its reason.
    ImageLoad UseCheckedImage(const std::string& path, const ImageLoad& load);
    // The download of the image in use, as it will run.
    const DownloadPlan& plan() const { return plan_; }

    // Starts on `port` (as the user named it), which the engine opens as
    // `portName`, with the start record written first. A refusal (the image,
    // the port, a run under way) is returned, not reported, with its end
    // record written.
    StartResult StartDownload(const std::string& port, const std::string& portName);
    StartResult StartTest(const std::string& port, const std::string& portName);
    // A start the front end called off before the engine (a signal that came
    // first): its records, begun and ended with `refusal`.
    void RefuseStart(const std::string& port, const std::string& portName, const RunEnd& refusal);

    // The tag the next runs' records carry (the serial of the unit a window
    // flashes), over the records' own; empty: theirs.
    void SetUnitTag(std::string tag) { unitTag_ = std::move(tag); }

    // Nothing more is sent; the run's end comes as cancelled.
    void Cancel();
    bool IsBusy() const { return engine_.IsBusy(); }
    // A progress report now, while a download runs: the front end's timer
    // calls it so the time left counts down through the long waits. The
    // report is returned too (none while no download runs), for a caller
    // that draws it at once.
    std::optional<RunProgress> Refresh();
    // Blocks until the run has ended and its end was reported.
    RunEnd Wait();
    // The run is over: `end` (the front end's last word, with what it adds,
    // as a virtual device's verdict) goes into its end record.
    void End(const RunEnd& end);

    // The worker's wait the time left counts down from now: the step it
    // waits before, since when. None before a download's first wait.
    std::optional<WorkerWait> CurrentWait();
    // The engine, for tests that hold it at a step.
    DownloadEngine& engine() { return engine_; }

private:
    StartResult Start(RunKind kind, const std::string& port, const std::string& portName);
    // The caller holds mutex_: `started` goes out before any other report.
    void TellStartLocked();

    // EngineReports, on the engine's threads.
    void statusText(const std::string& text) override;
    void progress(const ProgressReport& report) override;
    void waiting(const WorkerWait& wait) override;
    void ended(const RunEnd& end) override;

    RunRecords* records_;
    std::string imagePath_;
    std::optional<ImageLoad> load_;
    DownloadPlan plan_;
    std::string unitTag_;
    std::string recordId_;  // the record of the run not yet ended; front end's thread

    // The reports: one at a time, in order, and none once the run has ended.
    std::mutex mutex_;
    std::vector<RunObserver*> observers_;
    ProgressBarModel bar_;
    RunStart start_;
    bool running_ = false;    // a run started and has not reported its end
    bool startTold_ = false;

    DownloadEngine engine_;  // last: its worker reports into the members above until it is gone
};

}  // namespace tavrin
