// SPDX-License-Identifier: MIT
#pragma once
// The texts a run ends with, in one place for the engine, every front end
// and the tests (what only the windows say is in window/window_texts.h).
// They are the program's own words, the device's users know them: keep them
// letter for letter.

namespace tavrin::text {

inline constexpr const char* kOpenFail = "Open CommPort Fail";
inline constexpr const char* kWriteFail = "Write CommPort Fail";
inline constexpr const char* kFileError = "文件出错";
inline constexpr const char* kThreadFail = "Thread Fail";
inline constexpr const char* kDownloadComplete = "Download Complete!";
inline constexpr const char* kTestCodeSent = "Send Test Code !";
// How the command line and its JSON name a cancelled run.
inline constexpr const char* kCancelled = "cancelled";
// A Cancel that came once the whole image and END had gone out: the run is
// cancelled, but only the wait for the device's reset was cut short. The
// words say so, so that nobody flashes a good unit again or scraps it.
inline constexpr const char* kCancelledAfterEnd = "cancelled after the whole image and END were sent";
inline constexpr const char* kDeviceHasTheImage =
    "the device has the whole image; only the wait for its reset was cut short";

}  // namespace tavrin::text
