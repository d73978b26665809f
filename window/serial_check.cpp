// SPDX-License-Identifier: MIT
#include "window/serial_check.h"

#include <system_error>
#include <vector>

#include "history/history_store.h"
#include "text/shown_text.h"
#include "window/local_time_text.h"

namespace tavrin {

// Only a download counts: a complete run of another kind with the same tag is passed over, and the
// first download row decides.
SerialCheck CheckSerialInRecords(const std::filesystem::path& file, const std::string& serial) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        // exists() returns false on an error too; without this test a path that cannot be looked
        // at would pass as a new serial.
        if (ec) return SerialCheck::NotMade(ShownText(file.string() + ": " + ec.message()));
        return SerialCheck::New();
    }
    std::string error, warning;
    auto store = history::HistoryStore::Open(file, history::HistoryStore::Mode::Read, error, warning);
    std::vector<history::RunRecord> rows;
    history::RecordFilter filter;
    filter.outcome = "complete";
    filter.tag = serial;
    if (store) rows = store->Find(filter, error);
    // Tested before the rows: an error that left none would otherwise read as New.
    if (!error.empty()) return SerialCheck::NotMade(ShownText(file.string() + ": " + error));
    for (const history::RunRecord& row : rows) {  // newest first
        if (row.kind != "download") continue;
        return SerialCheck::Flashed(LocalDateTimeOf(row.ended_at.empty() ? row.started_at : row.ended_at),
                                    ShownText(row.station));
    }
    return SerialCheck::New();
}

SerialLookup LocalRecordsLookup(const history::HistoryChoice& choice) {
    // The window controller's CheckSerial tests for this empty function before calling it.
    if (!choice.enabled) return nullptr;
    if (choice.file.empty()) {
        return [](const std::string&) { return SerialCheck::NotMade("no home folder to keep records in"); };
    }
    // The path is copied in, as the lookup can outlive `choice`.
    return [file = choice.file](const std::string& serial) { return CheckSerialInRecords(file, serial); };
}

}  // namespace tavrin
