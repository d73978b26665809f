// SPDX-License-Identifier: MIT
#pragma once
// One download or test as the station keeps it. The member names are the
// column names (in SQL, JSON and CSV): a row starts with outcome `running`
// and is completed when the run ends.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::history {

struct RunRecord {
    std::string id;            // a UUID
    std::string kind;          // "download" | "test"
    std::string started_at;    // UTC, ISO 8601 with milliseconds
    std::string ended_at;      // empty while running
    std::string host;
    std::string user;
    std::string station;
    std::string front_end;     // "window" | "cli"
    std::string tool_version;
    std::string port;
    std::string device_path;
    std::string adapter;       // USB vendor:product, serial number, by-id path where known
    std::string image_path;
    std::optional<std::int64_t> image_size;
    std::string image_crc32;   // 8 hex digits
    std::string product;
    std::string product_hex;
    std::string sequence;      // "boot" | "entry" | "plain"
    std::optional<std::int64_t> bytes_sent;
    std::optional<std::int64_t> bytes_total;
    std::string outcome = "running";
    std::string message;
    std::string reason;
    std::optional<std::int64_t> exit_code;
    std::string tag;
    // Which process wrote a running row, so a reader can tell one whose
    // process is gone (interrupted). Not shown among the fields.
    std::int64_t pid = 0;
    // Set when the shared server refused the record (its reason, one line):
    // it is kept aside from forwarding until retried. Not shown among the
    // fields either.
    std::string refused_at;
    std::string refused_reason;
};

// The fields a record gets when its run ends (what End fills in), from the
// engine's RunEnd.
struct EndFields {
    std::string outcome;  // "complete", "cancelled", "open_failed", "write_failed", "file_error", ...
    std::string message;
    std::string reason;
    std::optional<std::int64_t> exit_code;
    std::optional<std::int64_t> bytes_sent;
};

// One shown field: its name and the member that holds it, text or number.
struct RecordColumn {
    const char* name;
    std::string RunRecord::*text = nullptr;
    std::optional<std::int64_t> RunRecord::*number = nullptr;
};
// Whether a text field holds text from outside the program (names, paths,
// systems' messages, the operator's free text), which need not be UTF-8:
// where it is not, the outputs that must be UTF-8 (JSON) carry its bytes in
// `<name>_hex` beside it. The product has its product_hex always.
bool IsOutsideText(const RecordColumn& column);

// The shown fields in their order; `pid` is not among them.
const std::vector<RecordColumn>& RecordColumns();
const std::vector<std::string>& RecordFieldNames();

// A field's value as text ("" for none) and whether it is a number (for JSON).
struct FieldValue {
    std::optional<std::string> text;  // nullopt: no value
    bool number = false;
};
FieldValue RecordField(const RunRecord& record, const std::string& name);

}  // namespace tavrin::history
