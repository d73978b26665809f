#pragma once
// One downloader: the state record, the port session, the sequencer and the
// worker, driven by the window (or the command line) through a small API.
// The engine reaches the window only through WindowOperations, the port only
// through SerialPort, and time only through Clock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/clock.h"
#include "engine/state_record.h"
#include "engine/window_operations.h"
#include "image/image_loader.h"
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

class DownloadEngine {
public:
    DownloadEngine(WindowOperations& window, SerialPort& port, Clock& clock);
    ~DownloadEngine();  // cancels a running download and joins every thread
    DownloadEngine(const DownloadEngine&) = delete;
    DownloadEngine& operator=(const DownloadEngine&) = delete;

    bool Initialise();

    // Loads an image into the record, all or nothing. Refused while busy.
    ImageLoad LoadImageFile(const std::string& path);

    // The Download button when idle: opens the selected port at S100E and
    // starts the worker on the path the image needs.
    StartResult StartDownload();
    // The Test button: opens the selected port at S115O and sends the test code.
    StartResult StartTest();
    // The Download button while busy: asks "STOP?" and cancels on OK.
    // Returns true when the download was cancelled.
    bool RequestCancel();
    // A confirmed Cancel: nothing more is sent, the port is closed, the window idle.
    void Cancel();

    // A worker is alive (the window's busy state; not the port flag).
    bool IsBusy() const { return busy_.load(); }
    DownloadOutcome Outcome() const { return outcome_.load(); }
    // Blocks until the worker has ended and returns how it ended.
    DownloadOutcome WaitUntilIdle();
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
    int RxWatcherThread();
    bool Reopen(std::uint32_t baud, Parity parity);

    WindowOperations& window_;
    SerialPort& port_;
    Clock& clock_;
    StateRecord record_;
    std::atomic<bool> busy_{false};
    std::atomic<DownloadOutcome> outcome_{DownloadOutcome::None};
    mutable std::mutex portMutex_;  // one step's port work, or Cancel's close
    std::string lastPortError_;
};

}  // namespace tavrin
