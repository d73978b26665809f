// SPDX-License-Identifier: MIT
#include "history/record_csv.h"

namespace tavrin::history {

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += CsvField(fields[i]);
    }
    return line + "\r\n";
}

std::string RecordsCsv(const std::vector<RunRecord>& records) {
    std::string out = CsvLine(RecordFieldNames());
    for (const RunRecord& record : records) {
        std::vector<std::string> fields;
        for (const std::string& name : RecordFieldNames()) fields.push_back(RecordField(record, name).text.value_or(""));
        out += CsvLine(fields);
    }
    return out;
}

}  // namespace tavrin::history
