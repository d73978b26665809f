// SPDX-License-Identifier: MIT
#include "app/port_list_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>

#include "text/shown_text.h"

namespace tavrin {
namespace {

// The drop-down shows the whole label; the field, far narrower, takes the
// port's name only (an editable combo box fills its field from EditRole).
class PortItem : public QStandardItem {
public:
    PortItem(const QString& label, const QString& name) : QStandardItem(label), name_(name) {
        setData(name, Qt::UserRole);
    }
    QVariant data(int role) const override { return role == Qt::EditRole ? QVariant(name_) : QStandardItem::data(role); }

private:
    QString name_;
};

// Eats the wheel's turns on their way to the combo box (from its field too):
// the open drop-down, a window of its own, takes them first.
class WheelEater : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void IgnoreWheelWhenClosed(QComboBox& list) { list.installEventFilter(new WheelEater(&list)); }

void ShowPortChoices(QComboBox& list, const PortChoices& choices) {
    // Filling the list is no choice of the operator's.
    const QSignalBlocker quiet(&list);
    list.clear();
    auto* model = qobject_cast<QStandardItemModel*>(list.model());
    for (const PortChoice& item : choices.items()) {
        // The name comes from the machine (a driver's registry entry, a sysfs
        // name): escaped as the label is.
        const QString label = QString::fromStdString(item.label), name = QString::fromStdString(ShownText(item.port.name));
        if (!model) {
            list.addItem(label, name);
            continue;
        }
        auto* added = new PortItem(label, name);
        if (!item.pickable()) added->setFlags(added->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        model->appendRow(added);
    }
    // The drop-down is as wide as its widest label, or the product text of
    // an adapter would be cut off as the field cuts it.
    int widest = 0;
    for (int i = 0; i < list.count(); ++i) {
        widest = std::max(widest, list.view()->fontMetrics().horizontalAdvance(list.itemData(i, Qt::DisplayRole).toString()));
    }
    const int margins = 2 * list.view()->frameWidth() + list.view()->verticalScrollBar()->sizeHint().width() + 16;
    list.view()->setMinimumWidth(widest + margins);
    list.setCurrentIndex(choices.selected() ? static_cast<int>(*choices.selected()) : -1);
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
