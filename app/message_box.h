// SPDX-License-Identifier: MIT
#pragma once
// The window's modal message box: the program's fixed text, the reason under
// it when there is one, the application's name as caption.

#include <QString>

#include "window/window_view.h"

class QWidget;

namespace tavrin {

MessageAnswer ShowMessageBox(QWidget* owner, const QString& text, MessageButtons buttons, const QString& detail);

// Closes the questions (boxes with a safe answer: Cancel, No, Keep going)
// that `owner` has open, as answered by that safe button.
void CloseOpenQuestions(QWidget* owner);

}  // namespace tavrin
