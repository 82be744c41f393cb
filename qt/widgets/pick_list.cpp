// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/pick_list.h"

#include <QSignalBlocker>

namespace tempovik {

// Turns a single-selection list into one that reports picks. A click is passed on as Picked even
// on the row already selected, a key press only when it moves the selection, and SetItemIndex
// stays silent.
PickList::PickList(const QStringList& items, int row_height, QWidget* parent)
    : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  addItems(items);
  for (int row = 0; row < count(); ++row) item(row)->setSizeHint(QSize(0, row_height));
  connect(this, &QListWidget::itemClicked, this, &PickList::Picked);
}

int PickList::ItemIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

void PickList::SetItemIndex(int row) {
  // Signals stay blocked until return, on either path.
  const QSignalBlocker quiet(this);
  if (row < 0 || row >= count()) {
    clearSelection();
    setCurrentRow(-1);
    return;
  }
  setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void PickList::keyPressEvent(QKeyEvent* event) {
  const int before = ItemIndex();
  QListWidget::keyPressEvent(event);
  // Down from row 2 to 3 emits; Down on the last row does not.
  if (ItemIndex() != before && ItemIndex() >= 0) emit Picked();
}

}  // namespace tempovik
