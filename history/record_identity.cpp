// SPDX-License-Identifier: MIT
#include "history/record_identity.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

#include "history/local_system.h"

namespace tavrin::history {

std::string NewRecordId() {
    // The generator is shared by all threads, so seeding and both draws happen under the mutex.
    static std::mutex mutex;
    static std::mt19937_64 generator;
    static std::int64_t seededIn = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    {
        std::lock_guard lock(mutex);
        // Seeded again in a forked child: it would repeat its parent's ids.
        if (seededIn != ProcessId()) {
            std::random_device seed;
            // random_device gives 32 bits a call; two calls fill the 64-bit seed.
            generator.seed((std::uint64_t(seed()) << 32) ^ seed());
            seededIn = ProcessId();
        }
        high = generator();
        low = generator();
    }
    // Replaces the top hex digit of the third group: 0xABCD becomes 0x4BCD.
    high = (high & ~0xF000ULL) | 0x4000ULL;                      // version 4
    // Sets the top two bits to 10, so the fourth group starts with 8, 9, a or b.
    low = (low & ~(0xC0ULL << 56)) | (0x80ULL << 56);             // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", unsigned(high >> 32),
                  unsigned((high >> 16) & 0xFFFF), unsigned(high & 0xFFFF), unsigned(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

std::string IsoTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto ms = time_point_cast<milliseconds>(when);
    // floor rounds towards the past, so the time of day is never negative even before 1970: -1 ms
    // gives 1969-12-31T23:59:59.999Z.
    const sys_days day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss clock{ms - day};
    char text[32];
    // Zero-padded fields, largest unit first, make the strings of four-digit years sort in time
    // order. The Z holds because system_clock counts in UTC.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()),
                  int(clock.subseconds().count()));
    return text;
}

std::string IsoTimeNow() { return IsoTime(std::chrono::system_clock::now()); }

}  // namespace tavrin::history
