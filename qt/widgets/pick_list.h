// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListWidget>

namespace tempovik {

// A one-column list that tells when the operator picks a row, with the mouse or the
// keyboard. Selecting a row from code tells nothing.
class PickList : public QListWidget {
  Q_OBJECT

 public:
  PickList(const QStringList& items, int row_height, QWidget* parent);

  // The selected row, -1 when none.
  int ItemIndex() const;
  void SetItemIndex(int row);

 signals:
  void Picked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tempovik
