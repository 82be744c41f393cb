// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstddef>
#include <vector>

#include "core/startup/serial_ports_choice.h"

class QComboBox;
class QLabel;

namespace tempovik {

// Options → "Serial ports...": a row for each of COM1 to COM4, each a list of the devices
// `choice` offers that also takes a typed path. A pick or a typed path (at Enter, or when
// the focus leaves it) goes to `choice` at once. While the dialog is open it asks the
// system for its devices every second, so that an adapter plugged in or removed shows up:
// the system's own notices (udev) are not open to Qt here, and /dev/serial/by-id is not
// there at all without udev.
class SerialPortsDialog : public QDialog {
  Q_OBJECT

 public:
  SerialPortsDialog(SerialPortsChoice& choice, QWidget* parent);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Relist();
  void ShowRows(std::vector<PortDeviceRow> rows);
  void Choose(std::size_t row, const QString& text);

  SerialPortsChoice& choice_;
  std::array<QLabel*, 4> titles_{};
  std::array<QComboBox*, 4> devices_{};
  QLabel* problem_ = nullptr;
  QTimer relist_timer_;
  std::vector<PortDeviceRow> shown_;
};

}  // namespace tempovik
