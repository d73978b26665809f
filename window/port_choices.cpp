// SPDX-License-Identifier: MIT
#include "window/port_choices.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <filesystem>
#include <utility>

#include "text/alike_text.h"
#include "text/shown_text.h"

namespace tavrin {
namespace {

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "\\.\COM5" says nothing "COM5" does not.
bool PathSaysMore(const PortInfo& port) {
    return !port.devicePath.empty() && port.devicePath != port.name && port.devicePath != "\\\\.\\" + port.name;
}

std::string IdentityOf(const PortInfo& port) { return port.byIdPath.empty() ? port.name : port.byIdPath; }

// Names as an operator counts them: COM2 before COM10, ttyUSB2 before
// ttyUSB10, case ignored; names alike but for that, by their bytes.
bool NaturallyBefore(const std::string& a, const std::string& b) {
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            const std::size_t iEnd = std::find_if_not(a.begin() + i, a.end(), digit) - a.begin();
            const std::size_t jEnd = std::find_if_not(b.begin() + j, b.end(), digit) - b.begin();
            while (i + 1 < iEnd && a[i] == '0') ++i;
            while (j + 1 < jEnd && b[j] == '0') ++j;
            const std::string_view x(a.data() + i, iEnd - i), y(b.data() + j, jEnd - j);
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = iEnd;
            j = jEnd;
            continue;
        }
        const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[j]));
        if (x != y) return x < y;
        ++i;
        ++j;
    }
    if ((i < a.size()) != (j < b.size())) return j < b.size();
    return a < b;
}

}  // namespace

bool DevicePathExists(const std::string& typed) {
    std::error_code ec;
    const std::filesystem::path path(typed);
    return path.is_absolute() && std::filesystem::exists(path, ec);
}

std::string PortChoiceLabel(const PortInfo& port) { return PortChoiceLabel(port, ShownText(port.name)); }

std::string PortChoiceLabel(const PortInfo& port, const std::string& shownName) {
    std::string label = shownName;
    if (PathSaysMore(port)) label += " (" + ShownText(port.devicePath) + ")";
    if (!port.description.empty()) label += " \u2014 " + ShownText(port.description);
    if (!port.systemConsole.empty()) label += " \u2014 system console";
    if (port.noDevice) label += " \u2014 no device";
    return label;
}

PortChoices::PortChoices(std::function<bool(const std::string&)> pathExists) : pathExists_(std::move(pathExists)) {}

bool PortChoices::update(const std::vector<PortInfo>& machinePorts) {
    if (held_) {
        waiting_ = machinePorts;
        return false;
    }
    const std::vector<PortChoice> before = items_;
    apply(machinePorts);
    return !std::equal(before.begin(), before.end(), items_.begin(), items_.end(),
                       [](const PortChoice& a, const PortChoice& b) { return a.port == b.port; });
}

void PortChoices::hold() { held_ = true; }

bool PortChoices::release() {
    held_ = false;
    if (!waiting_) return false;
    const std::vector<PortInfo> ports = *std::move(waiting_);
    waiting_.reset();
    return update(ports);
}

void PortChoices::apply(const std::vector<PortInfo>& machinePorts) {
    // Kept by identity: a re-plugged adapter that came back as another tty
    // is still the one chosen.
    const std::string chosen = identity();
    items_.clear();
    std::vector<PortInfo> entries = PortListEntries(machinePorts);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PortInfo& a, const PortInfo& b) { return NaturallyBefore(a.name, b.name); });
    std::vector<std::string> names;
    for (const PortInfo& port : entries) names.push_back(port.name);
    const std::vector<std::string> shownNames = ShownApart(names);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        items_.push_back({entries[i], PortChoiceLabel(entries[i], shownNames[i]), shownNames[i]});
    }
    // The operator's own pick stays even with no device behind it; a port
    // chosen for the operator that lost its device is gone, as a port that went.
    selected_ = find(chosen, operatorChose_);
    if (!selected_ && !chosen.empty()) {
        // The selected port went. No other port takes its place: on a bench
        // of many adapters, a Download meant for that unit must not go to
        // another. It comes back selected with its port.
        operatorChose_ = false;
        selectionWent_ = true;
    }
    if (!operatorChose_) {
        if (const auto remembered = find(remembered_)) selected_ = remembered;
    }
    if (selected_) selectionWent_ = false;
    if (!selected_ && !selectionWent_) selected_ = firstPreselectable();
}

bool PortChoices::select(std::size_t index) {
    if (index >= items_.size() || !items_[index].pickable()) return false;
    selected_ = index;
    operatorChose_ = true;
    selectionWent_ = false;
    // An adapter pulled out and plugged back in between two units comes back selected.
    remembered_ = IdentityOf(items_[index].port);
    return true;
}

void PortChoices::preferRemembered(const std::string& identity) {
    remembered_ = identity;
    if (operatorChose_) return;
    if (const auto remembered = find(identity)) {
        selected_ = remembered;
        selectionWent_ = false;
    }
}

std::string PortChoices::identity() const { return selected_ ? IdentityOf(items_[*selected_].port) : std::string(); }

std::optional<std::size_t> PortChoices::find(const std::string& identity, bool anyDevice) const {
    if (identity.empty()) return std::nullopt;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const PortInfo& port = items_[i].port;
        const bool allowed = anyDevice ? items_[i].pickable() : items_[i].preselectable();
        if (allowed && (port.byIdPath == identity || port.name == identity)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> PortChoices::firstPreselectable() const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].preselectable()) return i;
    }
    return std::nullopt;
}

std::optional<std::string> PortChoices::portFor(const std::string& typed) const {
    const std::string text = Trimmed(typed);
    if (text.empty()) return std::nullopt;
    // As it stands first, then ignoring case; a text that names several
    // ports names none: the operator must say which.
    for (const bool ignoringCase : {false, true}) {
        const auto same = [&](const std::string& a) { return ignoringCase ? EqualIgnoringCase(text, a) : text == a; };
        std::vector<std::string> named;
        for (const PortChoice& item : items_) {
            const PortInfo& port = item.port;
            if (same(port.name) || same(item.shownName) || same(item.label) || text == port.devicePath ||
                (!port.byIdPath.empty() && text == port.byIdPath)) {
                if (std::find(named.begin(), named.end(), port.name) == named.end()) named.push_back(port.name);
            }
        }
        if (named.size() == 1) return named.front();
        if (named.size() > 1) return std::nullopt;
    }
    if (pathExists_(text)) return text;
    return std::nullopt;
}

}  // namespace tavrin
