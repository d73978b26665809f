// SPDX-License-Identifier: MIT
#include "history/history_keeper.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

#include "history/adapter_text.h"
#include "history/forward_pending.h"
#include "history/history_store.h"
#include "history/local_system.h"
#include "history/record_forwarder.h"
#include "history/record_identity.h"

namespace tavrin::history {

// How long a send that was told to stop at the end has to let go and say so.
constexpr std::chrono::milliseconds kStopGrace{300};

struct EndTask {
    std::string id;
    RunEnd end;
    std::string endedAt;
};
using Task = std::variant<RunRecord, EndTask>;

struct HistoryKeeper::Shared {
    KeeperSettings settings;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> queue;
    bool closing = false;
    bool idle = true;         // nothing being written or sent
    bool toForward = false;   // a record ended since the last send
    std::atomic<bool> stop{false};
    std::thread thread;

    std::unique_ptr<HistoryStore> store;
    bool opened = false;      // tried; `store` null when it failed
    bool failed = false;      // the file warned once; nothing more is tried
    bool serverWarned = false;
    bool noticeTold = false;
    bool refusedTold = false;

    void warn(const std::string& text) {
        if (settings.warn) settings.warn(text);
    }

    void fail(const std::string& what, const std::string& error) {
        if (failed) return;
        failed = true;
        store.reset();
        warn("history " + what + " " + settings.file.string() + ": " + error + " (the run goes on without it)");
    }

    HistoryStore* open() {
        if (opened) return store.get();
        opened = true;
        std::string error;
        std::string warning;
        store = HistoryStore::Open(settings.file, HistoryStore::Mode::Write, error, warning);
        if (!warning.empty()) warn(warning);
        if (!store) {
            fail("cannot be opened:", error);
            return nullptr;
        }
        // Rows a crash left running become interrupted, and go to the server so.
        if (!store->MarkInterrupted(HostName(), error)) fail("cannot be written:", error);
        toForward = true;
        return store.get();
    }

    void write(Task& task) {
        if (failed) return;
        HistoryStore* s = open();
        if (!s) return;
        std::string error;
        if (auto* record = std::get_if<RunRecord>(&task)) {
            // Looked up here, off the run's thread: it reads the system's device tree.
            if (record->adapter.empty() && !record->device_path.empty()) record->adapter = AdapterText(record->device_path);
            if (!s->Insert(*record, error)) fail("cannot be written:", error);
        } else {
            auto& end = std::get<EndTask>(task);
            if (!s->Complete(end.id, end.end, end.endedAt, error)) fail("cannot be written:", error);
            toForward = true;
        }
    }

    void forward() {
        if (failed || !store || settings.forwardTo.empty()) return;
        if (!ForwardingSupported()) {
            if (!serverWarned) warn("forwarding records to PostgreSQL is Linux-only for now; they stay in the file");
            serverWarned = true;
            return;
        }
        // A record to write goes first: the send gives way, and goes on after it.
        const StopCheck yield = [this] {
            std::lock_guard lock(mutex);
            return stop || !queue.empty();
        };
        const ForwardSummary summary = ForwardPending(*store, settings.forwardTo, yield);
        const std::string server = ShownConnection(settings.forwardTo);
        if (!summary.notice.empty() && !noticeTold) {
            noticeTold = true;
            warn("the server " + server + " says: " + summary.notice);
        }
        if (summary.refused && !refusedTold) {
            refusedTold = true;
            warn(std::to_string(summary.refused) + " record(s) refused by " + server + " and kept aside: " +
                 summary.refusedReason + " (`tavrin-cli history` shows them, `tavrin-cli history --forward --retry-refused` sends them again)");
        }
        if (summary.stopped && !stop) {
            std::lock_guard lock(mutex);
            toForward = true;
            return;
        }
        if (!summary.error.empty() && !serverWarned) {
            serverWarned = true;
            warn("records not sent to " + server + ": " +
                 (summary.stopped ? "the server did not take them before the end" : summary.error) +
                 " (they stay in the history file and go at the next run or with `tavrin-cli history --forward`)");
        }
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return !queue.empty() || closing || toForward; });
            if (!queue.empty()) {
                Task task = std::move(queue.front());
                queue.pop_front();
                idle = false;
                lock.unlock();
                write(task);
                lock.lock();
            } else if (toForward) {
                // Only once what is queued is in the file: the file first.
                toForward = false;
                idle = false;
                lock.unlock();
                forward();
                lock.lock();
            } else {
                return;
            }
            idle = queue.empty() && !toForward;
            changed.notify_all();
            if (stop) return;
        }
    }
};

HistoryKeeper::HistoryKeeper(KeeperSettings settings) : shared_(std::make_shared<Shared>()) {
    shared_->settings = std::move(settings);
    shared_->thread = std::thread([shared = shared_] { shared->run(); });
}

HistoryKeeper::~HistoryKeeper() { Close(); }

void HistoryKeeper::Begin(RunRecord record) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closing) return;
    shared_->queue.emplace_back(std::move(record));
    shared_->idle = false;
    shared_->changed.notify_all();
}

void HistoryKeeper::End(const std::string& id, RunEnd end) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closing) return;
    shared_->queue.emplace_back(EndTask{id, std::move(end), IsoTimeNow()});
    shared_->idle = false;
    shared_->changed.notify_all();
}

void HistoryKeeper::Close(std::chrono::milliseconds limit) {
    if (!shared_->thread.joinable()) return;
    std::unique_lock lock(shared_->mutex);
    shared_->closing = true;
    shared_->changed.notify_all();
    bool done = shared_->changed.wait_for(lock, limit, [this] { return shared_->idle && shared_->queue.empty(); });
    shared_->stop = true;
    shared_->changed.notify_all();
    // A send lets go within a poll of the stop, and says so before the end.
    if (!done) done = shared_->changed.wait_for(lock, kStopGrace, [this] { return shared_->idle; });
    lock.unlock();
    // A send in progress ends at the stop; a write stuck on a lock is let go
    // (it holds its own share of the state) and the records it held stay in
    // whatever state SQLite left them: never half-written.
    if (done) {
        shared_->thread.join();
    } else {
        shared_->thread.detach();
    }
}

}  // namespace tavrin::history
