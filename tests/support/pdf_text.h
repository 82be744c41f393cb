// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

namespace tempovik::testing {

// The text of each page of a PDF, read back with pdftotext in layout mode.
inline std::vector<QString> PdfPages(const QString& path) {
  QProcess pdftotext;
  pdftotext.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
  EXPECT_TRUE(pdftotext.waitForFinished(30000)) << "pdftotext did not finish";
  QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split('\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
    pages.removeLast();  // after the last page's form feed
  }
  return {pages.begin(), pages.end()};
}

// The rows of text of a PDF over all its pages, blank rows left out and runs of blanks
// made one.
inline QStringList PdfRows(const QString& path) {
  QStringList rows;
  for (const QString& page : PdfPages(path)) {
    for (const QString& row : page.split('\n')) {
      if (!row.trimmed().isEmpty()) rows.push_back(row.simplified());
    }
  }
  return rows;
}

}  // namespace tempovik::testing
