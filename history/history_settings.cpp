// SPDX-License-Identifier: MIT
#include "history/history_settings.h"

#include <cstdlib>
#include <fstream>

#include "history/local_system.h"

namespace tavrin::history {
namespace {

// Reads the settings section line by line into optional values, then settles each choice
// separately: what the request leaves empty is filled from the environment (the server only), then
// from the settings, then from a default. The settings file is read afresh at each choice, so
// nothing is kept between calls.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// QSettings quotes a value that has commas, leading blanks or the like, and
// escapes quotes and backslashes inside the quotes.
std::string unquoted(const std::string& value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash is dropped and the character after it taken as it is: "a\"b" gives a"b, and
        // \n gives a plain n. One right before the closing quote has nothing to escape and stays.
        if (value[i] == '\\' && i + 2 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

}  // namespace

HistorySettings ReadHistorySettings(const std::filesystem::path& file) {
    HistorySettings settings;
    std::ifstream in(file);
    std::string line;
    bool inHistory = false;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            inHistory = line == "[history]";
            continue;
        }
        // Only the first equals sign splits the line, so db=host=a dbname=b keeps the whole
        // connection string as its value.
        const auto equals = line.find('=');
        if (!inHistory || equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = unquoted(trimmed(line.substr(equals + 1)));
        if (key == "station") settings.station = value;
        if (key == "db") settings.db = value;
        // Any other word leaves it unset, which ChooseHistory reads as on.
        if (key == "enabled" && (value == "true" || value == "false")) settings.enabled = value == "true";
    }
    return settings;
}

HistoryChoice ChooseHistory(const HistoryRequest& request) {
    const HistorySettings settings = ReadHistorySettings(SettingsFile());
    HistoryChoice choice;
    choice.enabled = !request.off && settings.enabled.value_or(true);
    // A file named on the command line is asked for: it wins over the setting.
    if (!request.file.empty()) {
        // Overrides enabled=false in the settings, but not the request's own off.
        choice.enabled = !request.off;
        choice.file = request.file;
    } else if (const std::filesystem::path folder = DataFolder(); !folder.empty()) {
        choice.file = folder / "history.sqlite";
    }
    choice.station = request.station.empty() ? settings.station : request.station;
    choice.db = request.db;
    if (choice.db.empty()) {
        if (const char* fromEnvironment = std::getenv("TAVRIN_HISTORY_DB")) choice.db = fromEnvironment;
    }
    // Tested again, since a variable that is set but empty also falls through to the settings.
    if (choice.db.empty()) choice.db = settings.db;
    return choice;
}

}  // namespace tavrin::history
