// SPDX-License-Identifier: MIT
#pragma once
// The Win32 side of the port list: a combo box drawn from the model
// (PortChoices). A combo box cannot grey out an item, so the console is
// refused when picked: the dialog asks the model on CBN_SELCHANGE and shows
// its selection again when the model says no.

#include <windows.h>

#include <cstddef>
#include <optional>

#include "window/port_choices.h"

namespace tavrin {

// The items' labels, each carrying its index in the model (a sorted combo
// box may order them its own way), and the model's selection current.
void ShowPortChoices(HWND combo, const PortChoices& choices);
// Makes the model's selection the combo box's current item again.
void ShowPortSelection(HWND combo, const PortChoices& choices);
// The wheel over the closed list does nothing (Windows would step the
// selection): the target port changes only by a deliberate pick. The open
// drop-down scrolls as ever.
void IgnoreWheelWhenClosed(HWND combo);
// The model's index of the combo box's item `comboIndex` (CB_GETCURSEL).
std::optional<std::size_t> PortChoiceAt(HWND combo, int comboIndex);

}  // namespace tavrin
