// SPDX-License-Identifier: MIT
#pragma once
// One downloader: the state record, the port session, the sequencer and the
// worker, driven by the window (or the command line) through a small API.
// The engine reaches the window only through WindowOperations, the port only
// through SerialPort, and time only through Clock.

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
#include "engine/state_record.h"
#include "engine/window_operations.h"
#include "image/block_walk.h"
#include "image/image_loader.h"
#include "protocol/download_steps.h"
#include "protocol/packets.h"
#include "serial/serial_port.h"

namespace tavrin {

// How a download or test that was started ended.
enum class DownloadOutcome {
    None,          // nothing started yet
    Running,
    Complete,      // "Download Complete!" (or the test code sent)
    Cancelled,
    OpenFailed,    // "Open CommPort Fail" at a reopen
    WriteFailed,   // "Write CommPort Fail"
    FileError,     // "文件出错": the image could not be read back or changed
};

enum class StartResult {
    Started,
    Busy,          // a worker is alive; nothing was done
    NoPort,        // no port-list item selected ("Open CommPort Fail" shown)
    OpenFailed,    // "Open CommPort Fail" shown
    ThreadFailed,  // "Thread Fail" shown
    NoImage,       // nothing loaded
    ImageRefused,  // the image failed its re-check ("文件出错" shown)
};

// The worker's wait before a step: the state whose step comes next and when
// the wait began (the end of the previous step's write). Progress displays
// count the time left from it.
struct WorkerWait {
    std::int32_t state = 0;
    Clock::TimePoint since{};
};

// Load, start and cancel are meant for one thread (the window's); the worker
// and the receive watcher are the engine's own.
class DownloadEngine {
public:
    DownloadEngine(WindowOperations& window, SerialPort& port, Clock& clock);
    // Stops a running download without touching the window (it may be going
    // away) and joins every thread.
    ~DownloadEngine();
    DownloadEngine(const DownloadEngine&) = delete;
    DownloadEngine& operator=(const DownloadEngine&) = delete;

    bool Initialise();

    // Loads an image into the record, all or nothing. Refused while busy.
    // The next download checks the file again before it starts.
    ImageLoad LoadImageFile(const std::string& path);
    // Takes an image the caller has just checked with LoadImage (one check
    // for several engines, which share its fingerprints); the next download
    // starts without checking it again. Refused while busy.
    ImageLoad UseCheckedImage(const std::string& path, const ImageLoad& load);

    // The Download button when idle: opens the selected port at S100E and
    // starts the worker on the path the image needs.
    StartResult StartDownload();
    // The Test button: opens the selected port at S115O and sends the test code.
    StartResult StartTest();
    // The Download button while busy: asks "STOP?" and cancels on OK.
    // Returns true when the download was cancelled.
    bool RequestCancel();
    // A confirmed Cancel: nothing more is sent, the port is closed, the window
    // idle. Waits for a write or reopen in progress, never for the worker,
    // which may itself be waiting for the window.
    void Cancel();

    // A worker is alive (the window's busy state; not the port flag).
    bool IsBusy() const { return busy_.load(); }
    DownloadOutcome Outcome() const { return outcome_.load(); }
    // Blocks until the worker has ended and returns how it ended.
    DownloadOutcome WaitUntilIdle();
    // Called on the worker's thread each time a worker has ended (IsBusy() is
    // false by then), so a window can turn idle without polling. Set it before
    // the first start; it must not block or call back into the engine.
    void SetIdleListener(std::function<void()> listener) { idleListener_ = std::move(listener); }
    // The worker's current or last wait; nullopt before the first download.
    std::optional<WorkerWait> CurrentWait() const;
    // Why the last OpenPort failed (errno text), for the command line.
    std::string LastPortError() const;

    StateRecord& record() { return record_; }
    const StateRecord& record() const { return record_; }

    // The port session, the sequencer and the worker; public for tests.
    bool OpenPort(const std::string& portName, Parity parity, std::uint32_t baud);
    std::size_t WritePort(const std::uint8_t* bytes, std::size_t count);
    void ClosePortSession();
    void DownloadStep();
    int DownloadWorker();
    void FinishDownload();

private:
    // What became of a step's port work.
    enum class PortWork { Done, Stopped, Ended };
    enum class ImageBytes { Read, Retry, Ended };

    int RxWatcherThread();
    // The watcher's wait for the gate; false when the port hung up meanwhile.
    bool WaitForGateUnlessHungUp();
    // The port has gone: the worker ends the download at once.
    void PortLost();

    // The selected port; nullopt (after "Open CommPort Fail") when none is.
    std::optional<std::string> SelectedPortOrComplain();
    // Claims the port for the whole run, opens its first session and raises
    // the session flag; on failure shows "Open CommPort Fail" and leaves the
    // flag down and the port unclaimed.
    bool OpenFirstSession(const std::string& port, const LineSetting& setting);
    // Closes the session and gives the port up; the caller holds portMutex_.
    void ReleasePortLocked();

    // The session operations without the lock; the caller holds portMutex_.
    bool OpenPortLocked(const std::string& portName, const LineSetting& setting);
    void ClosePortSessionLocked();

    // The sequencer's port work: each takes portMutex_ for itself, does
    // nothing once Cancel has run, and ends the download on a failure.
    PortWork Reopen(const LineSetting& setting);
    PortWork Send(const std::uint8_t* bytes, std::size_t count);
    // The span's bytes, held to what the check found; a span the check did
    // not cover (nothing) ends the download like a changed image.
    ImageBytes ReadImage(const std::optional<CheckedSpan>& span, std::uint8_t* out);
    std::optional<CheckedSpan> SpanOf(const BlockStep& step) const;
    // Reads the image bytes the next step will send, during the delay before
    // it, so that opening and reading the file does not lengthen the gap on
    // the wire. Only a good read is kept: anything else is left to the step.
    void PrepareStep();

    // The step of the state's row in the step table: its one packet, or
    // one step of a block run.
    void StepOnce(const StepRow& row);
    void StepBlockInPlace(const StepRow& row);
    void StepBlockCountingUp(const StepRow& row);
    // Reads the step's block, sends it in the row's packet and counts it.
    void SendBlock(const StepRow& row, const BlockStep& step);

    // Ends a download (or test) that failed: closes the session, shows
    // `message`, and puts the window back to idle.
    void EndDownload(DownloadOutcome outcome, const char* message, const std::string& detail = {});
    // The window as it is between downloads: Download enabled and named so
    // (when the run was a download), Quit and the port list enabled.
    void BackToIdle(bool downloadButton);
    int SendTestCode();
    void WorkerMain();
    bool StartWorker();
    bool CancelRunning();
    void SetOutcome(DownloadOutcome outcome);
    void Status(const std::string& text);
    void Progress(std::uint32_t position);

    WindowOperations& window_;
    SerialPort& port_;
    Clock& clock_;
    StateRecord record_;
    std::atomic<bool> busy_{false};
    std::atomic<DownloadOutcome> outcome_{DownloadOutcome::None};
    mutable std::mutex portMutex_;  // one step's port work, or Cancel's close
    // Set by Cancel: from then on the worker's port work does nothing.
    std::atomic<bool> stopping_{false};
    std::atomic<bool> testRun_{false};  // the worker sends the test code only
    // Set by the receive watcher when the port hung up; it also sets the stop
    // event, so the worker ends the download at once as a write failure.
    std::atomic<bool> portLost_{false};

    mutable std::mutex waitMutex_;
    std::optional<WorkerWait> wait_;

    mutable std::mutex errorMutex_;
    std::string lastPortError_;

    std::mutex idleMutex_;
    std::condition_variable idleChanged_;
    std::function<void()> idleListener_;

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
