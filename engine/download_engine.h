// SPDX-License-Identifier: MIT
#pragma once
// One downloader: the state record, the port session, the sequencer and the
// worker, driven by the window (or the command line) through a small API.
// The engine tells its front end what happens through EngineReports and
// never waits for it; it reaches the port only through SerialPort, and time
// only through Clock.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/clock.h"
#include "engine/download_engine_image_reader.h"
#include "engine/download_plan.h"
#include "engine/manual_reset_event.h"
#include "engine/run_end.h"
#include "engine/state_record.h"
#include "engine/engine_reports.h"
#include "image/block_walk.h"
#include "image/image_loader.h"
#include "protocol/download_steps.h"
#include "protocol/packets.h"
#include "serial/serial_port.h"

namespace tavrin {

// Load, start and cancel are meant for one thread (the window's); the worker
// and the receive watcher are the engine's own.
class DownloadEngine {
public:
    DownloadEngine(EngineReports& window, SerialPort& port, Clock& clock);
    // Stops a running download and joins every thread; the worker still
    // reports the run's end (cancelled), so the front end must outlive it.
    ~DownloadEngine();
    DownloadEngine(const DownloadEngine&) = delete;
    DownloadEngine& operator=(const DownloadEngine&) = delete;

    // Loads an image into the record, all or nothing. Refused while busy.
    // The next download checks the file again before it starts.
    ImageLoad LoadImageFile(const std::string& path);
    // Takes an image the caller has just checked with LoadImage (one check
    // for several engines, which share its fingerprints); the next download
    // starts without checking it again. Refused while busy.
    ImageLoad UseCheckedImage(const std::string& path, const ImageLoad& load);

    // Opens `port` at S100E and starts the worker on the path the loaded
    // image needs; a refusal (no image, the port, the image's re-check, the
    // thread) is returned, with nothing sent.
    StartResult StartDownload(const std::string& port);
    // Opens `port` at S115O and sends the test code.
    StartResult StartTest(const std::string& port);
    // Nothing more is sent and the port is given up; the run's end is
    // reported as cancelled (unless it had ended already). Waits for a write
    // or reopen in progress, never for the worker or a front end.
    void Cancel();

    // A worker is alive.
    bool IsBusy() const { return busy_.load(); }
    Outcome CurrentOutcome() const { return outcome_.load(); }
    // Blocks until the worker has ended and reported its end, and returns
    // how the last run ended.
    RunEnd WaitUntilIdle();
    // Why the last port operation failed (the OS's words).
    std::string LastPortError() const;

private:
    // What became of a step's port work.
    enum class PortWork { Done, Stopped, Ended };
    enum class ImageBytes { Read, Retry, Ended };

    void RxWatcherThread();
    // Looks now and then whether the device has gone, until the session
    // closes; true when it has.
    bool HungUpBeforeClose();
    // Ends the session's receive watcher and joins it; the caller holds
    // portMutex_.
    void StopWatcherLocked();
    // The port has gone: the worker ends the download at once.
    void PortLost();
    // Why a run ends when the line has hung up under it.
    PortResult DeviceGone() const;

    // Claims the port for the whole run, opens its first session and raises
    // the session flag; on failure returns the refusal and leaves the flag
    // down and the port unclaimed.
    std::optional<RunEnd> OpenFirstSession(RunKind kind, const std::string& port, const LineSetting& setting);
    // The end a failed port operation makes, with the port's reason.
    RunEnd PortFailure(RunKind kind, Outcome outcome, const char* message) const;
    // Closes the session and gives the port up; the caller holds portMutex_.
    void ReleasePortLocked();

    // The session operations; the caller holds portMutex_ (but for
    // ClosePortSession, which takes it).
    bool OpenPortLocked(const std::string& portName, const LineSetting& setting);
    void ClosePortSessionLocked();
    void ClosePortSession();

    // The sequencer's port work: each takes portMutex_ for itself, does
    // nothing once Cancel has run, and ends the download on a failure.
    PortWork Reopen(const LineSetting& setting);
    // `end`: the packet is End, the last of the image; once it is all
    // written a Cancel no longer keeps anything from the device.
    PortWork Send(const std::uint8_t* bytes, std::size_t count, bool end = false);
    // The span's bytes, held to what the check found; a span the check did
    // not cover (nothing) ends the download like a changed image.
    ImageBytes ReadImage(const std::optional<CheckedSpan>& span, std::uint8_t* out);
    std::optional<CheckedSpan> SpanOf(const BlockStep& step) const;
    // Reads the image bytes the next step will send, during the delay before
    // it, so that opening and reading the file does not lengthen the gap on
    // the wire. Only a good read is kept: anything else is left to the step.
    void PrepareStep();

    // The worker's loop: each state's delay, then its step.
    void DownloadWorker();
    // The step of the state the worker is at.
    void DownloadStep();
    // The step of the state's row in the step table: its one packet, or
    // one step of a block run.
    void StepOnce(const StepRow& row);
    void StepBlockInPlace(const StepRow& row);
    void StepBlockCountingUp(const StepRow& row);
    // Reads the step's block, sends it in the row's packet and counts it.
    void SendBlock(const StepRow& row, const BlockStep& step);

    // Ends a run that failed: closes the session and keeps `end` for the
    // report (unless the run had ended already).
    void EndDownload(RunEnd end);
    void EndDownload(Outcome outcome, const char* message, const std::string& reason = {});
    // The image cannot be sent as it was checked: "文件出错" and why.
    void EndWithFileError(const std::string& reason);
    // How a Cancel ends the run: cancelled, and said so when the whole image
    // and End had gone out already. The caller holds portMutex_.
    RunEnd CancelledEndLocked() const;
    void SendTestCode();
    // The run's last status is `message`; the session closes and the run
    // ends complete.
    void Complete(RunKind kind, const char* message);
    void WorkerMain();
    std::optional<RunEnd> StartWorker(RunKind kind);
    // The first ending wins: a failure after Cancel stays a cancel, a Cancel
    // after a failure stays the failure.
    bool SetEnd(RunEnd end);
    void Status(const std::string& text);
    // A phase's bar starts over at `total` (reported with the next Progress).
    void ProgressRange(ProgressPhase phase, std::uint32_t total);
    void Progress(std::uint32_t position);

    EngineReports& window_;
    SerialPort& port_;
    Clock& clock_;
    StateRecord stateRecord_;
    std::atomic<bool> busy_{false};
    std::atomic<Outcome> outcome_{Outcome::None};
    mutable std::mutex portMutex_;  // one step's port work, or Cancel's close
    // Set by Cancel: from then on the worker's port work does nothing.
    std::atomic<bool> stopping_{false};
    std::atomic<RunKind> runKind_{RunKind::Download};
    // Set by the receive watcher when the port hung up; it also sets the stop
    // event, so the worker ends the download at once as a write failure.
    std::atomic<bool> portLost_{false};
    // Set while no session's watcher should run: the watcher's looks for a
    // hang-up end at it.
    ManualResetEvent watcherStop_{true};
    // End has been written whole: the device has every byte of the image.
    // Set under portMutex_, so a Cancel sees it or the write has not ended.
    std::atomic<bool> endSent_{false};

    // Why the last port operation failed, and its portable cause.
    mutable std::mutex errorMutex_;
    PortResult lastPortError_;

    // How the running or last run ended; outcome_ is its outcome.
    mutable std::mutex endMutex_;
    RunEnd end_;
    bool endReported_ = true;  // the last worker has reported its end
    std::condition_variable idleChanged_;
    // The phase the bar counts and what each phase has sent, for the end's
    // byte count; worker thread only.
    ProgressPhase phase_ = ProgressPhase::Main;
    std::uint32_t range_ = 0;
    std::uint64_t bootSent_ = 0;
    std::uint64_t mainSent_ = 0;

    bool imageLoaded_ = false;       // window thread only
    // Set by UseCheckedImage: the next start needs no check of its own.
    bool imageCheckedForStart_ = false;
    // What each block of the loaded image held at its check; every read at
    // send time is held to it.
    std::shared_ptr<const BlockFingerprints> fingerprints_;
    // Worker thread only: when the last step's last write returned (or the
    // step ended without writing); the next delay is measured from here.
    Clock::TimePoint stepEnd_{};
    bool stepWrote_ = false;
    bool ended_ = false;             // the running download ended in a failure
    // Worker thread only: since when the image could not be opened, step
    // after step; unset while it can be.
    std::optional<Clock::TimePoint> unreadableSince_;
    // Worker thread only: what PrepareStep read for the step about to run;
    // ReadImage takes it when the step asks for just these bytes.
    struct PreparedRead {
        bool ready = false;
        CheckedSpan span;
        std::array<std::uint8_t, kMaxBlockData> bytes{};
    };
    PreparedRead prepared_;
};

}  // namespace tavrin
