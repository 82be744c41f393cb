// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/alarm_acknowledge_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/warnings/alarm_text.h"

namespace tempovik {
namespace {

// Lists a read-out's alarms in a table and takes the one comment that acknowledges those still
// open. The constructor fills the table once and notes whether an alarm is unacknowledged; that
// flag then decides, for as long as the dialog lives, whether the comment field and the
// Acknowledge button can be used. The button leads to accept(), which either shows why the comment
// is refused or closes the dialog. Nothing is written to the archive here: Comment() hands the
// text to whoever opened the dialog.
QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Leaving out Qt::ItemIsEditable keeps the table read-only, while its text can still be selected.
QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(Utf8(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

// `alarms` is read only while the dialog is built, so acknowledgements made later do not show in
// it.
AlarmAcknowledgeDialog::AlarmAcknowledgeDialog(const std::string& caption,
                                               const std::vector<ArchivedAlarm>& alarms,
                                               QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("AlarmAcknowledgeDialog"));
  setWindowTitle(QStringLiteral("Acknowledge alarms"));
  resize(620, 320);

  auto* heading = new QLabel(Utf8(caption), this);
  heading->setTextFormat(Qt::PlainText);
  heading->setWordWrap(true);

  AlarmList = new QTableWidget(static_cast<int>(alarms.size()), 3, this);
  AlarmList->setObjectName(QStringLiteral("AlarmList"));
  AlarmList->setHorizontalHeaderLabels(
      {QStringLiteral("Alarm"), QStringLiteral("Rules broken"), QStringLiteral("Acknowledged")});
  AlarmList->verticalHeader()->hide();
  AlarmList->horizontalHeader()->setStretchLastSection(true);
  AlarmList->setWordWrap(true);
  for (std::size_t at = 0; at < alarms.size(); ++at) {
    const int row = static_cast<int>(at);
    AlarmList->setItem(row, 0, Cell(AlarmIdText(alarms[at].id)));
    AlarmList->setItem(row, 1, Cell(alarms[at].message));
    AlarmList->setItem(row, 2, Cell(AcknowledgementText(alarms[at])));
    // One open alarm among many is enough to set the flag; with no alarms at all it stays false,
    // and the comment and button stay disabled.
    any_unacknowledged_ = any_unacknowledged_ || !alarms[at].acknowledged;
  }
  AlarmList->resizeColumnToContents(0);
  AlarmList->setColumnWidth(1, 300);

  AlarmComment = new QPlainTextEdit(this);
  AlarmComment->setObjectName(QStringLiteral("AlarmComment"));
  AlarmComment->setPlaceholderText(
      QStringLiteral("What was done about the alarm: it is kept for good, with your name."));
  AlarmComment->setTabChangesFocus(true);
  AlarmComment->setEnabled(any_unacknowledged_);
  auto* comment_label = new QLabel(QStringLiteral("&Comment:"), this);
  comment_label->setBuddy(AlarmComment);

  CommentRefused = new QLabel(this);
  CommentRefused->setObjectName(QStringLiteral("CommentRefused"));
  CommentRefused->setTextFormat(Qt::PlainText);
  CommentRefused->setWordWrap(true);
  CommentRefused->hide();

  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Only the label changes: the button keeps its accept role, so it still raises accepted().
  Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Acknowledge"));
  Buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("AcknowledgeButton"));
  Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Ca&ncel"));

  auto* rows = new QVBoxLayout(this);
  rows->addWidget(heading);
  rows->addWidget(AlarmList, 1);
  rows->addWidget(comment_label);
  rows->addWidget(AlarmComment);
  rows->addWidget(CommentRefused);
  rows->addWidget(Buttons);

  connect(Buttons, &QDialogButtonBox::accepted, this, &AlarmAcknowledgeDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(AlarmComment, &QPlainTextEdit::textChanged, this, [this] { UpdateButton(); });
  UpdateButton();
}

std::string AlarmAcknowledgeDialog::Comment() const {
  return AlarmComment->toPlainText().toStdString();
}

// A blank comment does not disable the button; it is refused on pressing, so that the reason can
// be shown. Typing hides that reason, as it was about the earlier text.
void AlarmAcknowledgeDialog::UpdateButton() {
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(any_unacknowledged_);
  CommentRefused->hide();
}

// Runs before QDialog's own accept so that a refused comment leaves the dialog open with its text
// kept and the cursor back in the field. The first check also stops an accept that does not come
// from the disabled button.
void AlarmAcknowledgeDialog::accept() {
  if (!any_unacknowledged_) return;
  if (const auto refused = AcknowledgementCommentRefusal(Comment())) {
    CommentRefused->setText(Utf8(*refused));
    CommentRefused->show();
    AlarmComment->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace tempovik
