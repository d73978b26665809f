// SPDX-License-Identifier: MIT
// The key a running window is found under: one per kind, user and display,
// the same at every start, safe as a socket's or a mutex's name.

#include <gtest/gtest.h>

#include <string>

#include "window/instance_key.h"

namespace tavrin {
namespace {

struct Start {
    WindowKind kind;
    std::string user;
    std::string display;
};

TEST(InstanceKey, OneKeyPerKindUserAndDisplay) {
    const Start first{WindowKind::Main, "op", "xcb::0"};
    const std::string key = InstanceKey(first.kind, first.user, first.display);
    EXPECT_EQ(InstanceKey(first.kind, first.user, first.display), key) << "the same start again";

    struct Other {
        const char* what;
        Start start;
    };
    for (const Other& other : {
             Other{"another display", {WindowKind::Main, "op", "xcb::1"}},
             Other{"another platform", {WindowKind::Main, "op", "wayland:wayland-0"}},
             Other{"another user", {WindowKind::Main, "op2", "xcb::0"}},
             Other{"the station window", {WindowKind::Station, "op", "xcb::0"}},
             // Alike once cleaned or cut: the whole of each counts.
             Other{"a user that reads alike once cleaned", {WindowKind::Main, "o/p", "xcb::0"}},
             Other{"a user that reads alike cut", {WindowKind::Main, "operator-of-station-1", "xcb::0"}},
             Other{"the parts split elsewhere", {WindowKind::Main, "opx", "cb::0"}},
         }) {
        EXPECT_NE(InstanceKey(other.start.kind, other.start.user, other.start.display), key) << other.what;
    }
    EXPECT_NE(InstanceKey(WindowKind::Main, "operator-of-station-1", "s 1"),
              InstanceKey(WindowKind::Main, "operator-of-station-2", "s 1"));
    EXPECT_NE(InstanceKey(WindowKind::Main, "a/b", "s 1"), InstanceKey(WindowKind::Main, "a_b", "s 1"));
}

TEST(InstanceKey, SafeAsANameWhateverTheUserAndDisplay) {
    for (const Start& start : {Start{WindowKind::Main, "", ""},
                               Start{WindowKind::Main, "../../etc/x", "xcb:/tmp/.X11-unix/X0"},
                               Start{WindowKind::Station, "Jürgen Ölmann\\\x1b", "session 1"},
                               Start{WindowKind::Main, std::string(300, 'u'), std::string(300, 'd')}}) {
        const std::string key = InstanceKey(start.kind, start.user, start.display);
        EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
                  std::string::npos)
            << key;
        // Room for a runtime folder's path before it, within a socket's 108 bytes.
        EXPECT_LE(key.size(), 48u) << key;
        EXPECT_EQ(key.rfind("tavrin-", 0), 0u) << key;
    }
}

}  // namespace
}  // namespace tavrin
