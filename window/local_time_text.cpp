// SPDX-License-Identifier: MIT
#include "window/local_time_text.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "text/shown_text.h"

namespace tavrin {
namespace {

// The window's thread alone asks: localtime's shared result is safe here.
std::string Formatted(std::time_t when, const char* format) {
    const std::tm* local = std::localtime(&when);
    char text[32] = {};
    if (!local || std::strftime(text, sizeof text, format, local) == 0) return "";
    return text;
}

}  // namespace

std::string LocalTimeOfDay() {
    return Formatted(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()), "%H:%M:%S");
}

std::string LocalDateTimeOf(const std::string& isoUtc) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(isoUtc.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second) != 6)
        return ShownText(isoUtc);
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return ShownText(isoUtc);
    const sys_seconds when = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    const std::string shown = Formatted(system_clock::to_time_t(when), "%Y-%m-%d %H:%M");
    return shown.empty() ? ShownText(isoUtc) : shown;
}

}  // namespace tavrin
