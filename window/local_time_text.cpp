// SPDX-License-Identifier: MIT
#include "window/local_time_text.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "text/shown_text.h"

namespace tavrin {
namespace {

// The records are also read off the window's thread (the last run's notice):
// localtime's result is shared by every thread, so one asks at a time.
std::mutex localTimeTurn;

std::string Formatted(std::time_t when, const char* format) {
    // Held until the text is written, not just for the call: `local` points into the shared
    // result, which another thread's turn would overwrite.
    const std::lock_guard<std::mutex> turn(localTimeTurn);
    const std::tm* local = std::localtime(&when);
    char text[32] = {};
    // strftime gives 0 when the text and its terminator don't fit, and the buffer's contents are
    // then unspecified. The empty text tells LocalOf to use its fallback.
    if (!local || std::strftime(text, sizeof text, format, local) == 0) return "";
    return text;
}

std::string LocalOf(const std::string& isoUtc, const char* format, const std::string& otherwise) {
    const auto when = UtcTimeOf(isoUtc);
    if (!when) return otherwise;
    // Rounds down to whole seconds, also before 1970: half a second before the epoch becomes -1,
    // not 0.
    const std::string shown =
        Formatted(std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(*when)), format);
    return shown.empty() ? otherwise : shown;
}

}  // namespace

std::string LocalTimeOfDay() {
    return Formatted(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()), "%H:%M:%S");
}

std::optional<std::chrono::sys_time<std::chrono::milliseconds>> UtcTimeOf(const std::string& isoUtc) {
    int year = 0;
    unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    if (std::sscanf(isoUtc.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    // "2026-12-18T13:32:05" fills positions 0 to 18, so a fraction's point stands at 19. At most
    // three digits are read: ".123456" gives 123, and no fraction leaves 0.
    if (isoUtc.size() > 19 && isoUtc[19] == '.') std::sscanf(isoUtc.c_str() + 20, "%3u", &millisecond);
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // ok() refuses days such as 30 February. Second 60 is let through for leap seconds and carries
    // over: 23:59:60 becomes 00:00:00 of the next day.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    return sys_days(date) + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millisecond);
}

std::string LocalDateTimeOf(const std::string& isoUtc) { return LocalOf(isoUtc, "%Y-%m-%d %H:%M", ShownText(isoUtc)); }

std::string LocalDateTimeSecondsOf(const std::string& isoUtc) {
    return LocalOf(isoUtc, "%Y-%m-%d %H:%M:%S", ShownText(isoUtc));
}

std::string LocalDayOf(const std::string& isoUtc) { return LocalOf(isoUtc, "%Y-%m-%d", ""); }

}  // namespace tavrin
