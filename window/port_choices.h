// SPDX-License-Identifier: MIT
#pragma once
// The port list of both windows, without a toolkit: its items and what they
// show, which one is selected and why, and which port a typed text names.
// The list follows the machine's ports while idle, keeps the operator's
// choice while that port exists (and selects nothing else once it is gone,
// until it comes back), never picks the system console, and never chooses a
// port with no device behind it for the operator.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serial/port_list.h"

namespace tavrin {

struct PortChoice {
    PortInfo port;
    // What the list shows: the name, the device path where it says more,
    // the adapter's product text, "system console" for the console and
    // "no device" for a port with nothing behind it.
    std::string label;
    // The name as the label shows it: escaped, and where two names would
    // read alike, told apart by their bytes (ShownApart).
    std::string shownName = {};
    bool pickable() const { return port.systemConsole.empty(); }
    // Whether the list may choose it for the operator (at start, from
    // memory, after a change); a port with no device only by a pick.
    bool preselectable() const { return pickable() && !port.noDevice; }
};

class PortChoices {
public:
    // `pathExists` says whether a typed text that names no item is a device
    // path on this machine (DevicePathExists).
    explicit PortChoices(std::function<bool(const std::string&)> pathExists);

    // The machine's ports (as ListPorts or a PortWatcher gives them). While
    // held the list waits, and takes the latest on release. True when the
    // items changed (the window then redraws the list).
    bool update(const std::vector<PortInfo>& machinePorts);
    // A download holds the list still; release applies what came meanwhile.
    void hold();
    bool release();
    bool held() const { return held_; }

    const std::vector<PortChoice>& items() const { return items_; }
    // The selected item; nullopt when no item can be picked.
    std::optional<std::size_t> selected() const { return selected_; }
    // The operator picked item `index`; false (the selection stays) for the
    // console or an index past the end. The pick is remembered in turn: when
    // its port goes and comes back, it is selected again.
    bool select(std::size_t index);

    // The port to preselect, as remembered (a by-id path or a name, see
    // identity()): selected now when listed, and when it appears later as
    // long as the operator has picked nothing. Never the console, nor a port
    // with no device (then the first port that has one is selected).
    void preferRemembered(const std::string& identity);
    // What to remember of the selected port: its by-id path where it has
    // one (the adapter whatever tty number it gets next time), else its
    // name. Empty when nothing is selected.
    std::string identity() const;

    // The port a text typed into the list's field names, as the engine takes
    // it: an item's name, shown name or label (as it stands, else in any
    // case), an item's device or by-id path, or an absolute device path that
    // exists. nullopt when it names none, or several (never the first of
    // them). The console's name is given too: the engine refuses it and says
    // why.
    std::optional<std::string> portFor(const std::string& typed) const;

private:
    void apply(const std::vector<PortInfo>& machinePorts);
    // The item of `identity`; one with no device only when `anyDevice`.
    std::optional<std::size_t> find(const std::string& identity, bool anyDevice = false) const;
    std::optional<std::size_t> firstPreselectable() const;

    std::function<bool(const std::string&)> pathExists_;
    std::vector<PortChoice> items_;
    std::optional<std::size_t> selected_;
    std::string remembered_;
    bool operatorChose_ = false;
    // The selected port vanished and nothing is selected until it (or the
    // remembered one) comes back or the operator picks another.
    bool selectionWent_ = false;
    bool held_ = false;
    std::optional<std::vector<PortInfo>> waiting_;
};

// Whether `typed` is an absolute path to something that exists: "/dev/ttyUSB3",
// "/dev/serial/by-id/usb-...", "\\.\COM12".
bool DevicePathExists(const std::string& typed);

// The label of one port as the list shows it; `shownName` for its name
// where it must be told apart from another's.
std::string PortChoiceLabel(const PortInfo& port);
std::string PortChoiceLabel(const PortInfo& port, const std::string& shownName);

}  // namespace tavrin
