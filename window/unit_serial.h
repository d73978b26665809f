// SPDX-License-Identifier: MIT
#pragma once
// The serial number of the unit on the bench, as the Serial field holds it:
// typed, or scanned (a scanner types like a keyboard and ends with a CR or
// LF). It goes into the run's record as its tag, under the records' bound.

#include <string>
#include <string_view>

namespace tavrin {

// The field's text without what a scanner or a paste adds around it:
// trailing CR/LF and spaces at either end.
std::string CleanSerial(std::string_view typed);

// "" when `serial` (cleaned) may be kept with a record, else why not, for
// after "Serial not accepted: ": too long, or with characters that do not
// print.
std::string SerialProblem(std::string_view serial);

}  // namespace tavrin
