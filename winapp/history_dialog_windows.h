// SPDX-License-Identifier: MIT
#pragma once
// "History..." on Windows: the entry for the system and context menus, and a
// window with the station's last records (a read-only list, newest first, as
// ReadHistoryRows gives them) and "Export CSV...".

#include <windows.h>

#include <filesystem>

namespace tavrin {

// A system-menu command: a multiple of 16 below 0xF000, beside IDM_ABOUTBOX.
inline constexpr UINT IDM_HISTORY = 0x0020;

void AppendHistoryMenuItem(HMENU menu);
// Shows the records when `command` is the entry's; false for another command.
bool ShowHistoryIfChosen(HWND owner, UINT command);
// Modal over `owner`; `file` empty: the settings' choice.
void ShowHistoryWindow(HWND owner, const std::filesystem::path& file = {});

}  // namespace tavrin
