// SPDX-License-Identifier: MIT
#pragma once
// "History..." on Windows: the entry for the system and context menus, and a
// window drawing HistoryController (filters by serial, outcome and day, a
// click on a header sorts, the selected record whole under the list, a line
// saying why when there are no records to show) with "Export CSV...",
// centred on the main window.

#include <windows.h>

#include <filesystem>

namespace tavrin {

// A system-menu command: a multiple of 16 below 0xF000, beside IDM_ABOUTBOX.
inline constexpr UINT IDM_HISTORY = 0x0020;

// The History window's controls, for the window's tests and probes.
inline constexpr int kHistoryNoteId = 1101;
inline constexpr int kHistorySerialId = 1102;
inline constexpr int kHistoryOutcomeId = 1103;
inline constexpr int kHistoryDayId = 1104;
inline constexpr int kHistoryListId = 1105;
inline constexpr int kHistoryDetailId = 1106;
inline constexpr int kHistoryExportId = 1107;

void AppendHistoryMenuItem(HMENU menu);
// Shows the records when `command` is the entry's; false for another command.
bool ShowHistoryIfChosen(HWND owner, UINT command);
// Modal over `owner`; `file` empty: the settings' choice.
void ShowHistoryWindow(HWND owner, const std::filesystem::path& file = {});

}  // namespace tavrin
