// SPDX-License-Identifier: MIT
#include "history/history_keeper.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "history/adapter_text.h"
#include "history/forward_pending.h"
#include "history/journal_file.h"
#include "history/local_system.h"
#include "history/lock_file.h"
#include "history/record_forwarder.h"
#include "history/record_identity.h"
#include "history/record_journal.h"
#include "history/run_locks.h"

namespace tavrin::history {

// How long a send or a write under way at the end has to let go and say so.
constexpr std::chrono::milliseconds kStopGrace{300};

std::chrono::milliseconds RetryDelay(const RetryDelays& delays, int failuresInARow) {
    std::chrono::milliseconds delay = delays.first;
    for (int i = 1; i < failuresInARow && delay < delays.most; ++i) delay *= 2;
    return std::min(delay, delays.most);
}

namespace {

// A write still to do: a run's start, or its whole record with its end.
using Task = JournalEntry;

enum class Written { Yes, NotNow, Damaged, Never };

}  // namespace

struct HistoryKeeper::Shared {
    KeeperSettings settings;
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by `mutex`.
    std::deque<Task> queue;                  // not yet in the file, in order; the front is being written
    std::map<std::string, RunRecord> begun;  // runs begun and not ended, for their end
    bool closing = false;
    bool writing = false;
    bool toForward = false;  // a record ended since the last send
    bool forwarding = false;
    bool givenUp = false;  // the file can never be used: nothing is queued
    int failures = 0;      // in a row
    std::optional<std::chrono::steady_clock::time_point> retryAt;
    std::string lastError;
    std::atomic<bool> stop{false};
    std::thread writer;
    std::thread sender;

    // The writer's own.
    std::unique_ptr<HistoryStore> store;
    bool checkNext = false;  // a write met damage: look at the whole file at the next open
    bool troubleWarned = false;
    std::map<std::string, RunRecord> written;  // begun runs whose start is in the file
    std::map<std::string, std::unique_ptr<HeldLock>> locks;
    // The sender's own.
    bool serverWarned = false;
    bool noticeTold = false;
    bool refusedTold = false;

    void warn(const std::string& text) {
        if (settings.warn) settings.warn(text);
    }

    std::string fileName() const { return settings.file.string(); }

    HistoryStore* open(std::string& error, bool& lasting) {
        if (store) return store.get();
        std::string warning;
        OpenOptions options;
        options.busyTimeoutMs = settings.busyTimeoutMs;
        options.check = checkNext;
        options.lasting = &lasting;
        store = HistoryStore::Open(settings.file, HistoryStore::Mode::Write, error, warning, options);
        if (!warning.empty()) warn(warning);
        if (!store) return nullptr;
        checkNext = false;
        // Rows whose run is gone become interrupted, and go to the server so.
        std::string ignored;
        store->MarkInterrupted(HostName(), ignored);
        // A file started anew (the old one damaged) gets the rows of the runs still going.
        for (const auto& [id, record] : written) {
            if (!store->Insert(record, error)) {
                store.reset();
                return nullptr;
            }
        }
        std::lock_guard lock(mutex);
        toForward = true;
        changed.notify_all();
        return store.get();
    }

    // The run's lock is taken before its row is there, so no reader ever
    // sees the row without it.
    void holdLock(const std::string& id) {
        if (locks.count(id)) return;
        const std::filesystem::path file = RunLockFile(settings.file, id);
        if (file.empty()) return;
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        std::string ignored;
        // Without it, readers judge the row as older files' rows are judged.
        if (auto held = HeldLock::Take(file, ignored)) locks[id] = std::move(held);
    }

    void releaseLock(const std::string& id) {
        if (auto it = locks.find(id); it != locks.end()) {
            it->second->Remove();
            locks.erase(it);
        }
    }

    Written write(Task& task, std::string& error) {
        bool lasting = false;
        HistoryStore* s = open(error, lasting);
        if (!s) return lasting ? Written::Never : Written::NotNow;
        const std::string& id = task.record.id;
        bool done = false;
        if (!task.end) {
            // Looked up here, off the run's thread: it reads the system's device tree.
            if (task.record.adapter.empty() && !task.record.device_path.empty()) {
                task.record.adapter = AdapterText(task.record.device_path);
            }
            holdLock(id);
            done = s->Insert(task.record, error);
            if (done) written[id] = task.record;
        } else {
            if (task.record.adapter.empty()) {
                if (auto it = written.find(id); it != written.end()) task.record.adapter = it->second.adapter;
            }
            done = s->Finish(task.record, *task.end, task.endedAt, error);
            if (done) {
                written.erase(id);
                releaseLock(id);
            }
        }
        if (done) return Written::Yes;
        if (s->LastErrorWasDamage()) {
            // Looked at and moved aside at the next try; this record goes into the new file.
            checkNext = true;
            store.reset();
            return Written::Damaged;
        }
        return Written::NotNow;
    }

    void runWriter() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (stop) return;
            if (queue.empty()) {
                if (closing) return;
                changed.wait(lock);
                continue;
            }
            if (retryAt && std::chrono::steady_clock::now() < *retryAt) {
                changed.wait_until(lock, *retryAt);
                continue;
            }
            Task task = queue.front();
            writing = true;
            lock.unlock();
            std::string error;
            const Written result = write(task, error);
            lock.lock();
            writing = false;
            changed.notify_all();  // Close may be waiting for this try to end
            if (stop) return;
            if (result == Written::Yes) {
                queue.pop_front();
                if (task.end) toForward = true;
                failures = 0;
                retryAt.reset();
                if (troubleWarned) {
                    troubleWarned = false;
                    lock.unlock();
                    warn("history " + fileName() + " can be written again; no record was lost");
                    lock.lock();
                }
            } else if (result == Written::Never) {
                givenUp = true;
                queue.clear();
                begun.clear();
                lock.unlock();
                warn("history cannot be opened: " + fileName() + ": " + error + " (the runs go on without it)");
                lock.lock();
            } else if (result == Written::Damaged && failures == 0) {
                // Tried again at once, on the file that replaces it.
                failures = 1;
                lastError = error;
            } else {
                ++failures;
                lastError = error;
                retryAt = std::chrono::steady_clock::now() + RetryDelay(settings.retry, failures);
                if (!troubleWarned) {
                    troubleWarned = true;
                    lock.unlock();
                    warn("history " + fileName() + " cannot be written now: " + error +
                         " (the run goes on; its records are written as soon as the file can be)");
                    lock.lock();
                }
            }
            changed.notify_all();
        }
    }

    void forward() {
        if (settings.forwardTo.empty()) return;
        if (!ForwardingSupported()) {
            if (!serverWarned) warn("forwarding records to PostgreSQL is Linux-only for now; they stay in the file");
            serverWarned = true;
            return;
        }
        // A connection of its own: a send never holds the writer's.
        std::string error;
        std::string warning;
        auto sending = HistoryStore::Open(settings.file, HistoryStore::Mode::Write, error, warning);
        if (!sending) return;
        const ForwardSummary summary = ForwardPending(*sending, settings.forwardTo, [this] { return stop.load(); });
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
        if (!summary.error.empty() && !serverWarned) {
            serverWarned = true;
            warn("records not sent to " + server + ": " +
                 (summary.stopped ? "the server did not take them before the end" : summary.error) +
                 " (they stay in the history file and go at the next run or with `tavrin-cli history --forward`)");
        }
    }

    void runSender() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stop || toForward || (closing && queue.empty() && !writing); });
            if (stop) return;
            if (!toForward) return;  // closing, and nothing more will end
            toForward = false;
            forwarding = true;
            lock.unlock();
            forward();
            lock.lock();
            forwarding = false;
            changed.notify_all();
        }
    }

    // What is not in the file as the process leaves goes into the journal.
    void keepInJournal(const std::deque<Task>& left, const std::string& why) {
        std::string lines;
        for (const Task& task : left) lines += JournalLine(task);
        const std::filesystem::path journal = JournalFile(settings.file);
        const std::string count = std::to_string(left.size()) + (left.size() == 1 ? " record" : " records");
        std::string error;
        if (AppendToJournal(journal, lines, error)) {
            warn(count + " could not be written to history " + fileName() + " (" + why + "); they are kept in " +
                 journal.string() + " and added to it at the next run");
        } else {
            warn(count + " could not be written to history " + fileName() + " (" + why + ") nor kept in " +
                 journal.string() + " (" + error + "): they are lost");
        }
    }
};

HistoryKeeper::HistoryKeeper(KeeperSettings settings) : shared_(std::make_shared<Shared>()) {
    shared_->settings = std::move(settings);
    shared_->writer = std::thread([shared = shared_] { shared->runWriter(); });
    shared_->sender = std::thread([shared = shared_] { shared->runSender(); });
}

HistoryKeeper::~HistoryKeeper() { Close(); }

void HistoryKeeper::Begin(RunRecord record) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closing || shared_->givenUp) return;
    shared_->begun[record.id] = record;
    shared_->queue.push_back(Task{std::move(record), std::nullopt, ""});
    shared_->changed.notify_all();
}

void HistoryKeeper::End(const std::string& id, EndFields end) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closing || shared_->givenUp) return;
    Task task;
    if (auto it = shared_->begun.find(id); it != shared_->begun.end()) {
        task.record = std::move(it->second);
        shared_->begun.erase(it);
    } else {
        task.record.id = id;
    }
    task.end = std::move(end);
    task.endedAt = IsoTimeNow();
    shared_->queue.push_back(std::move(task));
    shared_->changed.notify_all();
}

void HistoryKeeper::Close(std::chrono::milliseconds limit) {
    if (!shared_->writer.joinable()) return;
    std::unique_lock lock(shared_->mutex);
    shared_->closing = true;
    shared_->retryAt.reset();  // one more try now: the lock may have gone
    shared_->changed.notify_all();
    const bool done = shared_->changed.wait_for(lock, limit, [this] {
        return shared_->queue.empty() && !shared_->writing && !shared_->toForward && !shared_->forwarding;
    });
    shared_->stop = true;
    shared_->changed.notify_all();
    // A send lets go within a poll of the stop, and says so before the end;
    // a write under way may end meanwhile (a lock that went), and is then
    // not left running beside the journal.
    if (!done) {
        shared_->changed.wait_for(lock, kStopGrace, [this] { return !shared_->forwarding && !shared_->writing; });
    }
    const std::deque<Task> left = std::move(shared_->queue);
    shared_->queue.clear();
    const std::string why = shared_->lastError.empty() ? "it was busy for the whole wait" : shared_->lastError;
    const bool writerBusy = shared_->writing;
    const bool senderBusy = shared_->forwarding;
    lock.unlock();
    // A write still under way may yet get through: its record is in the
    // journal too, and adding it again changes nothing.
    if (!left.empty()) shared_->keepInJournal(left, why);
    // A write stuck on a lock, or a send, is let go (it holds its own share
    // of the state); the records it held stay as SQLite left them: never
    // half-written.
    if (writerBusy) {
        shared_->writer.detach();
    } else {
        shared_->writer.join();
    }
    if (senderBusy) {
        shared_->sender.detach();
    } else {
        shared_->sender.join();
    }
}

}  // namespace tavrin::history
