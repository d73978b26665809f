// SPDX-License-Identifier: MIT
#include "app/serve_while_waiting.h"

#include <QEventLoop>
#include <QMetaObject>
#include <thread>

namespace tavrin {

void RunWhileServingWindow(const std::function<void()>& blockingCall) {
    QEventLoop loop;
    std::thread helper([&] {
        blockingCall();
        // Queued, so the quit lands inside exec() even when the call returns
        // before the loop has started.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    helper.join();
}

}  // namespace tavrin
