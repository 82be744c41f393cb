// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace tempovik {

// Drives the main window the way an operator would, for the demo session and the
// end-to-end tests. Not part of the program itself.
namespace window_driver {

// Runs the event loop until `done` holds or `timeout_ms` has passed; true when it holds.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms);

// Clicks the button or checks the radio button named `name` (its object name).
void Click(QWidget& window, const QString& name);
// Triggers the menu item named `name`.
void Choose(QWidget& window, const QString& name);

// The caption of the label named `name`, access marks included.
QString Caption(QWidget& window, const QString& name);
bool IsEnabled(QWidget& window, const QString& name);

// Arranges for the next modal box or dialog to be handed to `answer` once it is open.
void WhenModalOpens(std::function<void(QWidget& modal)> answer);
// Arranges for the next message box to be answered with `button`; its text goes to `text`
// when given.
void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr);

// Saves the notepad through "Save &As.." under `path`, answering the save dialog.
void SaveNotepadAs(QWidget& window, const QString& path);

}  // namespace window_driver
}  // namespace tempovik
