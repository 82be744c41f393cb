// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's print items, triggered on the main window, each with its print dialog
// confirmed for printing to a PDF file that is read back.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "qt/widgets/kvtint.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pdf_text.h"
#include "tests/support/window_bench.h"

namespace tempovik {
namespace {

using testing::AnswerNextModal;
using testing::PdfRows;
using testing::WindowBench;

struct MenuCase {
  const char* item;
  QStringList rows;
};

// Keeps the listed test names short and free of addresses.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.item; }

class PrintWindowTest : public ::testing::TestWithParam<MenuCase> {
 protected:
  WindowBench bench;
  QTemporaryDir dir;
};

TEST_P(PrintWindowTest, MenuItemPrintsNotepadThroughPrintDialog) {
  for (const char* line : {"12:00\t01/02/2004\t20.5", "12:01\t01/02/2004\t21.5", "12:02"}) {
    bench.window.Memo1AppendLine(line);
  }
  const QString path = dir.filePath("printout.pdf");
  bool dialog_shown = false;
  AnswerNextModal([&](QWidget& modal) {
    dialog_shown = qobject_cast<QPrintDialog*>(&modal) != nullptr;
    // The dialog's own file name field, for its "Print to File (PDF)" choice.
    if (auto* file_name = modal.findChild<QLineEdit*>("filename")) {
      file_name->setText(path);
    }
    static_cast<QDialog&>(modal).accept();
  });
  bench.Find<QAction>(GetParam().item)->trigger();

  EXPECT_TRUE(dialog_shown);
  EXPECT_EQ(PdfRows(path), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    FileMenu, PrintWindowTest,
    ::testing::Values(
        MenuCase{"Print1", {"12:00 01/02/2004 20.5", "12:01 01/02/2004 21.5", "12:02"}},
        MenuCase{"Print2columns1", {"12:00 01/02/2004 20.5 | 12:01 01/02/2004 21.5", "12:02 |"}},
        MenuCase{"Print3columns1", {"12:00 01/02/2004 20.5 | 12:01 01/02/2004 21.5 | 12:02"}}),
    [](const ::testing::TestParamInfo<MenuCase>& param) { return std::string(param.param.item); });

TEST(PrintWindowEmptyNotepadTest, EveryPrintItemSaysNothingToPrint) {
  WindowBench bench;
  for (const char* item : {"Print1", "Print2columns1", "Print3columns1"}) {
    QString shown;
    AnswerNextModal([&](QWidget& modal) {
      if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
        shown = box->text();
      }
      static_cast<QDialog&>(modal).accept();
    });
    bench.Find<QAction>(item)->trigger();
    EXPECT_EQ(shown, "Nothing to print !") << item;
  }
}

}  // namespace
}  // namespace tempovik
