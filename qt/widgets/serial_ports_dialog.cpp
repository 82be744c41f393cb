// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/serial_ports_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <utility>

namespace tempovik {
namespace {

// Shows one row of devices for each port and passes the operator's choices on to choice_, which
// holds the real state. A timer that runs only while the dialog is visible has choice_ look again,
// and the widgets are refilled only when the answer differs from shown_, the rows last displayed.
// Text being typed and a list being open both have to survive such a refill, which is what most of
// the care here is for.
constexpr int kRelistIntervalMs = 1000;
constexpr int kListWidth = 560;

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text); }

}  // namespace

SerialPortsDialog::SerialPortsDialog(SerialPortsChoice& choice, QWidget* parent)
    : QDialog(parent), choice_(choice) {
  setObjectName(QStringLiteral("SerialPortsDialog"));
  setWindowTitle(QStringLiteral("Serial ports"));

  auto* rows = new QGridLayout;
  for (std::size_t row = 0; row < devices_.size(); ++row) {
    const QString port = QStringLiteral("Com%1").arg(row + 1);
    titles_[row] = new QLabel(this);
    titles_[row]->setObjectName(port + QStringLiteral("Title"));
    titles_[row]->setTextFormat(Qt::PlainText);
    QComboBox* devices = devices_[row] = new QComboBox(this);
    devices->setObjectName(port + QStringLiteral("Device"));
    devices->setEditable(true);
    // A typed path is a choice, not a new entry of the list.
    devices->setInsertPolicy(QComboBox::NoInsert);
    devices->setMinimumWidth(kListWidth);
    titles_[row]->setBuddy(devices);
    rows->addWidget(titles_[row], static_cast<int>(row), 0);
    rows->addWidget(devices, static_cast<int>(row), 1);

    // activated comes from the operator's picks alone, not from an index set in code, so refilling
    // the list does not choose anything.
    connect(devices, &QComboBox::activated, this,
            [this, row, devices](int index) { Choose(row, devices->itemText(index)); });
    connect(devices->lineEdit(), &QLineEdit::editingFinished, this,
            [this, row, devices] { Choose(row, devices->currentText()); });
  }

  problem_ = new QLabel(this);
  problem_->setObjectName(QStringLiteral("ProblemLabel"));
  problem_->setTextFormat(Qt::PlainText);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Enter in a list ends a typed path; it must not close the dialog as well.
  QPushButton* close = buttons->button(QDialogButtonBox::Close);
  close->setObjectName(QStringLiteral("CloseButton"));
  close->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(rows);
  layout->addWidget(problem_);
  layout->addWidget(buttons);

  relist_timer_.setInterval(kRelistIntervalMs);
  // The timer is only prepared here; showEvent starts it and hideEvent stops it.
  connect(&relist_timer_, &QTimer::timeout, this, [this] { Relist(); });
}

void SerialPortsDialog::showEvent(QShowEvent* event) {
  // A problem left from the last time the dialog was open no longer applies, and the rows are
  // brought up to date before the first tick.
  problem_->clear();
  Relist();
  relist_timer_.start();
  QDialog::showEvent(event);
}

void SerialPortsDialog::hideEvent(QHideEvent* event) {
  relist_timer_.stop();
  QDialog::hideEvent(event);
}

void SerialPortsDialog::Relist() {
  choice_.Relist();
  std::vector<PortDeviceRow> rows = choice_.Rows();
  // With nothing changed the widgets are left alone, so the tick each second does not disturb
  // them.
  if (rows == shown_) return;
  // A list the operator has open stays as it is until it closes.
  for (QComboBox* devices : devices_) {
    // shown_ is not updated on this way out, so the next tick finds the same difference and tries
    // again.
    if (devices->view()->isVisible()) return;
  }
  ShowRows(std::move(rows));
}

void SerialPortsDialog::ShowRows(std::vector<PortDeviceRow> rows) {
  for (std::size_t row = 0; row < rows.size() && row < devices_.size(); ++row) {
    titles_[row]->setText(FromUtf8(rows[row].title));
    QComboBox* devices = devices_[row];
    // What the operator typed and has not had taken stays, wherever the focus is.
    const bool typing = devices->lineEdit()->isModified();
    const QString typed = devices->currentText();
    // Clearing and refilling changes the current entry several times; the box's own signals about
    // that are held back until the round ends.
    const QSignalBlocker quiet(devices);
    devices->clear();
    for (const PortDeviceItem& item : rows[row].items) {
      devices->addItem(FromUtf8(item.label), FromUtf8(item.path));
    }
    devices->setCurrentIndex(static_cast<int>(rows[row].current));
    if (typing) {
      devices->lineEdit()->setText(typed);
      // Setting text in code marks it as unmodified. Without this line the next refill would take
      // the typed path for an ordinary entry and replace it.
      devices->lineEdit()->setModified(true);
    }
  }
  shown_ = std::move(rows);
}

// `text` is what the box shows, so for a pick it is the entry's label and not the path stored with
// it.
void SerialPortsDialog::Choose(std::size_t row, const QString& text) {
  // Until rows have been shown there is no port to choose for.
  if (row >= shown_.size()) return;
  const std::optional<std::string> problem =
      choice_.Choose(shown_[row].port, text.toUtf8().toStdString());
  problem_->setText(problem ? FromUtf8(*problem) : QString());
  // A path taken shows as its entry; one refused stays for the operator to correct.
  if (!problem) devices_[row]->lineEdit()->setModified(false);
  shown_.clear();
  // All rows are refilled from choice_, not just this one. A refused text is still marked as
  // modified, so ShowRows puts it back.
  ShowRows(choice_.Rows());
}

}  // namespace tempovik
