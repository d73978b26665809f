// SPDX-License-Identifier: MIT
#include "history/run_record.h"


namespace tavrin::history {
namespace {

using Column = RecordColumn;

}  // namespace

// The one list that the journal, RecordFieldNames and RecordField all walk, so a column added here
// reaches each of them. The names are also the journal's keys: a renamed text column would read as
// empty from lines written before. A number column needs the nullptr in the middle, since the
// second place is the text member.
const std::vector<RecordColumn>& RecordColumns() {
    static const std::vector<Column> all = {
        {"id", &RunRecord::id},
        {"kind", &RunRecord::kind},
        {"started_at", &RunRecord::started_at},
        {"ended_at", &RunRecord::ended_at},
        {"host", &RunRecord::host},
        {"user", &RunRecord::user},
        {"station", &RunRecord::station},
        {"front_end", &RunRecord::front_end},
        {"tool_version", &RunRecord::tool_version},
        {"port", &RunRecord::port},
        {"device_path", &RunRecord::device_path},
        {"adapter", &RunRecord::adapter},
        {"image_path", &RunRecord::image_path},
        {"image_size", nullptr, &RunRecord::image_size},
        {"image_crc32", &RunRecord::image_crc32},
        {"product", &RunRecord::product},
        {"product_hex", &RunRecord::product_hex},
        {"sequence", &RunRecord::sequence},
        {"bytes_sent", nullptr, &RunRecord::bytes_sent},
        {"bytes_total", nullptr, &RunRecord::bytes_total},
        {"outcome", &RunRecord::outcome},
        {"message", &RunRecord::message},
        {"reason", &RunRecord::reason},
        {"exit_code", nullptr, &RunRecord::exit_code},
        {"tag", &RunRecord::tag},
    };
    return all;
}

// Goes by the member a column points to, not by its name. A number column's text pointer is null
// and equals none of those listed, so it gives false.
bool IsOutsideText(const RecordColumn& column) {
    static const std::string RunRecord::*const outside[] = {
        &RunRecord::host,    &RunRecord::user,       &RunRecord::station, &RunRecord::port,   &RunRecord::device_path,
        &RunRecord::adapter, &RunRecord::image_path, &RunRecord::message, &RunRecord::reason, &RunRecord::tag};
    for (const auto member : outside) {
        if (column.text == member) return true;
    }
    return false;
}

const std::vector<std::string>& RecordFieldNames() {
    // Built once, on the first call, from RecordColumns, so the names keep the same order as the
    // columns.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const Column& c : RecordColumns()) n.emplace_back(c.name);
        return n;
    }();
    return names;
}

// Looks the name up column by column. A name that is not listed, "pid" for one, gives the same
// result as an empty text: no value, and not a number.
FieldValue RecordField(const RunRecord& record, const std::string& name) {
    for (const Column& c : RecordColumns()) {
        if (name != c.name) continue;
        if (c.text) {
            const std::string& value = record.*c.text;
            // Empty text is no value, but an empty id or outcome never occurs.
            if (value.empty()) return {};
            return {value, false};
        }
        const std::optional<std::int64_t>& value = record.*c.number;
        // The number flag stays true without a value, so the field's kind is still known. An exit
        // code of 0 is a value and gives "0"; only an unset one gives nullopt.
        if (!value) return {std::nullopt, true};
        return {std::to_string(*value), true};
    }
    return {};
}

}  // namespace tavrin::history
