// SPDX-License-Identifier: MIT
#pragma once
// What the windows alone say: the Download button's captions, the question
// a Cancel asks and the status line after a cancelled download. The
// program's own words, which its users know: keep them letter for letter.

namespace tavrin::text {

inline constexpr const char* kStopQuestion = "STOP?";
// What the window's status line keeps after a cancelled download.
inline constexpr const char* kDownloadCancelled = "Download Cancelled";
inline constexpr const char* kDownloadCancelledAfterEnd = "Download Cancelled after the whole image and END were sent";
// The Download button's caption, and its caption while a download runs.
inline constexpr const char* kDownloadCaption = "Download";
inline constexpr const char* kCancelCaption = "Cancel";

}  // namespace tavrin::text
