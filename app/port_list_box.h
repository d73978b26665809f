// SPDX-License-Identifier: MIT
#pragma once
// The Qt side of the port list: the combo box drawn from the model
// (PortChoices), and the watcher's lists brought to the window's thread.

#include <QObject>

#include <chrono>
#include <vector>

#include "serial/port_watcher.h"
#include "window/port_choices.h"

class QComboBox;

namespace tavrin {

// The items' labels as the texts, their port names as the items' data
// (Qt::UserRole), the console greyed out and not selectable, and the
// model's selection current.
void ShowPortChoices(QComboBox& list, const PortChoices& choices);

// The wheel over the closed list does nothing: the target port changes only
// by a deliberate pick, never as the pointer passes over the field. The open
// drop-down scrolls as ever.
void IgnoreWheelWhenClosed(QComboBox& list);

// Scans the ports every `interval` on a thread of its own and emits
// portsChanged on the thread this object lives on, with each list that
// differs from the last. The scanning thread never waits for the window.
class PortWatch : public QObject {
    Q_OBJECT
public:
    PortWatch(PortWatcher::Scan scan, std::chrono::milliseconds interval, QObject* parent = nullptr);
    ~PortWatch() override;

signals:
    void portsChanged(const std::vector<tavrin::PortInfo>& ports);

private:
    PortWatcher watcher_;
};

}  // namespace tavrin
