// SPDX-License-Identifier: MIT
#pragma once
// Reads that can wait on another process (the station's records, held by a
// writer or on a slow disk) are made off the window's thread, on threads of
// their own that nobody joins: a window never freezes behind them, and a
// read that never ends holds nothing but itself. What a read captures, it
// owns (a copy of the file's name); its result comes back in one of two ways:
// waited for up to a bound, or posted to the window's thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "window/window_view.h"

namespace tavrin {

// `read`'s result when it comes within `bound`; nullopt when it does not
// (the read goes on alone, and its result is dropped).
template <class T>
std::optional<T> ReadWithin(std::function<T()> read, std::chrono::milliseconds bound) {
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> result;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, read = std::move(read)] {
        T result = read();
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    shared->done.wait_for(lock, bound, [&] { return shared->result.has_value(); });
    return std::move(shared->result);
}

// Reads whose results reach the window's thread through its view's post,
// until Forget (or the destructor): then none does, and none is waited for.
class PostedReads {
public:
    explicit PostedReads(WindowView& view) : shared_(std::make_shared<Shared>()) { shared_->view = &view; }
    ~PostedReads() { Forget(); }
    PostedReads(const PostedReads&) = delete;
    PostedReads& operator=(const PostedReads&) = delete;

    // Runs `read` on a thread of its own; `use` gets its result on the
    // window's thread.
    template <class T>
    void Read(std::function<T()> read, std::function<void(T)> use) {
        std::thread([shared = shared_, read = std::move(read), use = std::move(use)]() mutable {
            T result = read();
            const std::lock_guard lock(shared->mutex);
            if (!shared->view) return;
            shared->view->post([shared, use = std::move(use), result = std::move(result)]() mutable {
                // The window's thread, where Forget is called too.
                if (!shared->Alive()) return;
                use(std::move(result));
            });
        }).detach();
    }
    // Window's thread.
    void Forget() {
        const std::lock_guard lock(shared_->mutex);
        shared_->view = nullptr;
    }

private:
    struct Shared {
        std::mutex mutex;
        WindowView* view = nullptr;
        bool Alive() {
            const std::lock_guard lock(mutex);
            return view != nullptr;
        }
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace tavrin
