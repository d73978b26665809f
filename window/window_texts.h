// SPDX-License-Identifier: MIT
#pragma once
// The window's own words, whichever toolkit shows them: the Download
// button's captions, the "STOP?" question and what the status line keeps
// after a cancelled download. The program's own words, as the device's users
// know them: keep them letter for letter.

namespace tavrin::text {

inline constexpr const char* kStopQuestion = "STOP?";
// What the window's status line keeps after a cancelled download, and after
// one cancelled once the whole image and END were out (the reason follows).
inline constexpr const char* kDownloadCancelled = "Download Cancelled";
inline constexpr const char* kDownloadCancelledAfterEnd = "Download Cancelled after the whole image and END were sent";
// The Download button's caption, and its caption while a download runs.
inline constexpr const char* kDownloadCaption = "Download";
inline constexpr const char* kCancelCaption = "Cancel";

}  // namespace tavrin::text
