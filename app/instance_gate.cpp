// SPDX-License-Identifier: MIT
#include "app/instance_gate.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

#include "window/instance_key.h"

namespace tavrin::qt {

namespace {

constexpr int kConnectMilliseconds = 1000;
// A window under a box or busy still answers within this: its event loop runs.
constexpr int kAnswerMilliseconds = 5000;
constexpr int kLockMilliseconds = 5000;

constexpr char kAsk[] = "forward\n";
constexpr char kAnswered[] = "ok\n";

// Per user and not readable by others; the temporary folder only where the
// system has no runtime folder.
QString RuntimeFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

}  // namespace

QString MainWindowKey() {
    const QString platform = QGuiApplication::platformName();
    const QString display = platform + QLatin1Char(':') +
                            qEnvironmentVariable(platform == QLatin1String("wayland") ? "WAYLAND_DISPLAY" : "DISPLAY");
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    return QString::fromStdString(InstanceKey(WindowKind::Main, user.toStdString(), display.toStdString()));
}

InstanceGate::InstanceGate(const QString& key, QObject* parent)
    : QObject(parent), path_(QDir(RuntimeFolder()).filePath(key)) {}

Claim InstanceGate::claim() {
    // Two starts at once: one listens, the other finds it.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    lock.tryLock(kLockMilliseconds);
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (socket.waitForConnected(kConnectMilliseconds)) {
        socket.write(kAsk);
        socket.waitForBytesWritten(kConnectMilliseconds);
        while (socket.waitForReadyRead(kAnswerMilliseconds)) {
            if (socket.canReadLine()) return socket.readLine() == kAnswered ? Claim::BroughtForward : Claim::NoAnswer;
        }
        return Claim::NoAnswer;
    }
    // Nobody listens: a socket left there is a window's that ended without
    // taking it away.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceGate::Answer);
    // Not listening, the window opens all the same: one too many beats none.
    if (!server_->listen(path_))
        qWarning("tavrin: a second start will open a second window: %s", qPrintable(server_->errorString()));
    return Claim::First;
}

void InstanceGate::Answer() {
    while (QLocalSocket* asking = server_->nextPendingConnection()) {
        connect(asking, &QLocalSocket::disconnected, asking, &QObject::deleteLater);
        connect(asking, &QLocalSocket::readyRead, this, [this, asking] {
            if (!asking->canReadLine()) return;
            if (asking->readLine() != kAsk) {
                asking->disconnectFromServer();
                return;
            }
            emit comeForward();
            asking->write(kAnswered);
            asking->flush();
            asking->disconnectFromServer();
        });
    }
}

void BringToFront(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    // A box open over the window is what takes the keys: it comes forward too.
    if (QWidget* box = QApplication::activeModalWidget(); box && box != &window) {
        box->raise();
        box->activateWindow();
    }
}

}  // namespace tavrin::qt
