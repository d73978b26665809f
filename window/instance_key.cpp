// SPDX-License-Identifier: MIT
#include "window/instance_key.h"

#include <cstdint>
#include <cstdio>

namespace tavrin {

namespace {

// FNV-1a: the user and display whole, so that two that read alike once
// cut and cleaned ("a/b", "a_b") still get keys of their own.
std::uint64_t Fingerprint(std::string_view user, std::string_view display) {
    std::uint64_t hash = 14695981039346656037ull;
    auto add = [&](std::string_view part) {
        for (const char c : part) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        hash ^= 0xFF;  // the end of a part: ("ab", "") is not ("a", "b")
        hash *= 1099511628211ull;
    };
    add(user);
    add(display);
    return hash;
}

// The user's name as far as it is safe and short: for a person reading
// the names of the sockets, not for telling keys apart.
std::string Readable(std::string_view user) {
    std::string shown;
    for (const char c : user.substr(0, 16)) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        shown += safe ? c : '_';
    }
    return shown;
}

}  // namespace

std::string InstanceKey(WindowKind kind, std::string_view user, std::string_view display) {
    char fingerprint[17];
    std::snprintf(fingerprint, sizeof fingerprint, "%016llx",
                  static_cast<unsigned long long>(Fingerprint(user, display)));
    const char* kindName = kind == WindowKind::Main ? "main" : "station";
    return std::string("tavrin-") + kindName + "-" + Readable(user) + "-" + fingerprint;
}

}  // namespace tavrin
