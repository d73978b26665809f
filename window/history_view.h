// SPDX-License-Identifier: MIT
#pragma once
// What the History window's controller asks of a toolkit: draw the lines it
// is given, the filters' choices, the note and the selected record. The
// toolkit passes the operator's input on to HistoryController.

#include <optional>
#include <string>
#include <vector>

#include "window/history_rows.h"

namespace tavrin {

class HistoryView {
public:
    virtual ~HistoryView() = default;
    // Why there are no records ("" when there is no reason to say).
    virtual void showNote(const std::string& note) = 0;
    virtual void showFilterChoices(const std::vector<std::string>& outcomes, const std::vector<std::string>& days) = 0;
    // The lines in the order shown, the column they are sorted by and which
    // line is selected (none: no selection).
    virtual void showLines(const std::vector<HistoryLine>& lines, HistoryColumn sortColumn, bool ascending,
                           std::optional<std::size_t> selected) = 0;
    // The whole selected record; "" when none is.
    virtual void showDetail(const std::string& detail) = 0;
};

}  // namespace tavrin
