// SPDX-License-Identifier: MIT
#pragma once
// One main window per user and display: the first start listens on a local
// socket, in the user's own runtime folder, named by the window kind's key;
// a later start asks that window to come to the front, and ends.

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace tavrin::qt {

// The key of the main window for this user on this display.
QString MainWindowKey();

enum class Claim {
    First,           // no window of the kind runs: this start opens it
    BroughtForward,  // the running window came to the front
    NoAnswer,        // a window of the kind holds the key but did not answer
};

class InstanceGate : public QObject {
    Q_OBJECT
public:
    explicit InstanceGate(const QString& key, QObject* parent = nullptr);

    // Once per start, before the window is made.
    Claim claim();

signals:
    // A later start asks this window to come to the front.
    void comeForward();

private:
    void Answer();

    QString path_;
    QLocalServer* server_ = nullptr;
};

// Shows `window` on top and active, and the box open over it if any.
void BringToFront(QWidget& window);

}  // namespace tavrin::qt
