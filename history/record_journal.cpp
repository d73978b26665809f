// SPDX-License-Identifier: MIT
#include "history/record_journal.h"

#include <nlohmann/json.hpp>

#include "text/shown_text.h"

namespace tavrin::history {
namespace {

using json = nlohmann::json;

// dump() throws on a string that is not valid UTF-8, so such bytes are wrapped in an object with a
// "hex" key. textOf tells the two forms apart by their JSON type, string or object.
json textValue(const std::string& raw) {
    if (IsWellFormedUtf8(raw)) return raw;
    return json{{"hex", HexBytes(raw)}};
}

// Reads two digits a byte, high half first: "4a" gives 4 * 16 + 10 = 74, the letter J. Only
// lower-case digits count, so "4A" gives nullopt, as does an odd length; an empty string gives
// empty text.
std::optional<std::string> fromHex(const std::string& hex) {
    if (hex.size() % 2) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string raw;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        raw += static_cast<char>(high * 16 + low);
    }
    return raw;
}

// A missing key reads as empty; a value of the wrong kind throws, and the line is dropped.
std::string textOf(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    // Both at() and get() throw when the value is no object with a "hex" string; ParseJournalLine
    // catches that along with the throw below.
    const std::optional<std::string> raw = fromHex(it->at("hex").get<std::string>());
    if (!raw) throw std::invalid_argument("hex");
    return *raw;
}

// A missing key and a null both read as no number, so an unset value written by numberValue comes
// back unset and not as 0.
std::optional<std::int64_t> numberOf(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return it->get<std::int64_t>();
}

json numberValue(const std::optional<std::int64_t>& number) { return number ? json(*number) : json(nullptr); }

}  // namespace

std::filesystem::path JournalFile(const std::filesystem::path& historyFile) {
    return historyFile.string() + ".journal";
}

std::string JournalLine(const JournalEntry& entry) {
    json record = json::object();
    for (const RecordColumn& c : RecordColumns()) {
        // A column sets either text or number; the other branch follows number without a check, so
        // a column with neither must not be added.
        if (c.text) {
            record[c.name] = textValue(entry.record.*c.text);
        } else {
            record[c.name] = numberValue(entry.record.*c.number);
        }
    }
    // The process id is not among RecordColumns, so it is written and read back by hand.
    record["pid"] = entry.record.pid;
    json line{{"record", record}};
    // The "end" key is there only for a finished run, and ParseJournalLine goes by its presence.
    // The end time comes from the entry, as EndFields has none; the record's own columns stay as
    // they were given.
    if (entry.end) {
        line["end"] =
            json{{"outcome", textValue(entry.end->outcome)},         {"message", textValue(entry.end->message)},
                 {"reason", textValue(entry.end->reason)},           {"exit_code", numberValue(entry.end->exit_code)},
                 {"bytes_sent", numberValue(entry.end->bytes_sent)}, {"ended_at", textValue(entry.endedAt)}};
    }
    // Without an indent dump() puts everything on one line and escapes line breaks inside texts,
    // so the '\n' added here is the only one.
    return line.dump() + "\n";
}

std::optional<JournalEntry> ParseJournalLine(const std::string& line) {
    try {
        const json parsed = json::parse(line);
        JournalEntry entry;
        const json& record = parsed.at("record");
        for (const RecordColumn& c : RecordColumns()) {
            if (c.text) {
                entry.record.*c.text = textOf(record, c.name);
            } else {
                entry.record.*c.number = numberOf(record, c.name);
            }
        }
        entry.record.pid = numberOf(record, "pid").value_or(0);
        // A record without an id names no run, so the line is dropped even when the rest of it
        // reads well.
        if (entry.record.id.empty()) return std::nullopt;
        if (const auto end = parsed.find("end"); end != parsed.end()) {
            entry.end = EndFields{textOf(*end, "outcome"), textOf(*end, "message"), textOf(*end, "reason"),
                               numberOf(*end, "exit_code"), numberOf(*end, "bytes_sent")};
            entry.endedAt = textOf(*end, "ended_at");
            // An end without an outcome drops the whole line, its start included.
            if (entry.end->outcome.empty()) return std::nullopt;
        }
        return entry;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tavrin::history
