// SPDX-License-Identifier: MIT
#pragma once
// The window's own words, whichever toolkit shows them: the Download
// button's captions, the "STOP?" question and what the status line keeps
// after a cancelled download. The program's own words, as the device's users
// know them: keep them letter for letter.

namespace tavrin::text {

inline constexpr const char* kStopQuestion = "STOP?";
// Under the question, and its buttons: each says what it does; Keep going,
// the safe one, is the default.
inline constexpr const char* kStopDetail = "The device is left part-way.";
inline constexpr const char* kStopButton = "Stop";
inline constexpr const char* kKeepGoingButton = "Keep going";
// What the window's status line keeps after a cancelled download, and after
// one cancelled once the whole image and END were out (the reason follows).
inline constexpr const char* kDownloadCancelled = "Download Cancelled";
inline constexpr const char* kDownloadCancelledAfterEnd = "Download Cancelled after the whole image and END were sent";
// The Download button's caption, and its caption while a download runs.
inline constexpr const char* kDownloadCaption = "Download";
inline constexpr const char* kCancelCaption = "Cancel";

// The verdict's heading once it is the previous unit's, and what comes
// before the serial on the verdict's line.
inline constexpr const char* kPreviousUnit = "Previous unit:";
inline constexpr const char* kSerialMark = " · SN ";
// Why the window does not close (the status line).
inline constexpr const char* kCloseRefusedDuringDownload =
    "The window does not close during a download: press Cancel to stop it first.";
inline constexpr const char* kCloseRefusedWhileBusy = "The window closes once the run has ended.";
// The serial on the status line, and the question before a unit is flashed again.
inline constexpr const char* kSerialRequired =
    "Not started: this station needs the unit's serial first (scan it or type it into the Serial field).";
inline constexpr const char* kSerialNotAccepted = "Serial not accepted: ";
// A drop the window does not open, and a dropped file that is not an image
// (its finding follows in parentheses).
inline constexpr const char* kOneImageAtATime = "one image at a time";
inline constexpr const char* kNotAnImage = "not a .zpr image";
// A remembered image that did not open at start (its reason follows).
inline constexpr const char* kLastImageNotOpened = "The last image was not opened: ";
inline constexpr const char* kSerialNotChecked = "The serial could not be checked against earlier runs: ";
// The image's identity under its path: the way into the device, the time a
// download of it is expected to take; and the image remembered from the last
// time, which is not the file it was.
inline constexpr const char* kWayIn = "way in: ";
inline constexpr const char* kExpected = " expected";
inline constexpr const char* kImageChanged = "The image has changed on disk since it was last loaded here";
// This station's last run, whose process ended before the run did.
inline constexpr const char* kLastRunDidNotFinish = " did not finish";
inline constexpr const char* kLastRun = "The last run (";
// A serial check that took longer than the window waits for one.
inline constexpr const char* kRecordsTooSlow = "the records did not answer within ";

}  // namespace tavrin::text
