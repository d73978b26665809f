// SPDX-License-Identifier: MIT
#include "app/port_list_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace tavrin {

void ShowPortChoices(QComboBox& list, const PortChoices& choices) {
    // Filling the list is no choice of the operator's.
    const QSignalBlocker quiet(&list);
    list.clear();
    for (const PortChoice& item : choices.items()) {
        list.addItem(QString::fromStdString(item.label), QString::fromStdString(item.port.name));
        if (!item.pickable()) {
            auto* model = qobject_cast<QStandardItemModel*>(list.model());
            if (QStandardItem* added = model ? model->item(list.count() - 1) : nullptr) {
                added->setFlags(added->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
            }
        }
    }
    list.setCurrentIndex(choices.selected() ? static_cast<int>(*choices.selected()) : -1);
    // The field is narrower than a label with its device path: the port's
    // name, at the label's start, is what must show.
    if (list.lineEdit() && list.currentIndex() >= 0) list.lineEdit()->setCursorPosition(0);
}

PortWatch::PortWatch(PortWatcher::Scan scan, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent),
      watcher_(std::move(scan), [this](const std::vector<PortInfo>& ports) {
          // Queued to this object's thread; dropped if this object is gone by then.
          QMetaObject::invokeMethod(this, [this, ports] { emit portsChanged(ports); }, Qt::QueuedConnection);
      }) {
    watcher_.WatchEvery(interval);
}

PortWatch::~PortWatch() { watcher_.StopWatching(); }

}  // namespace tavrin
