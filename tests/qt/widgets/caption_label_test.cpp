// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/widgets/caption_label.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

namespace tempovik {
namespace {

// Checks how a caption label turns a caption into shown text and how its size follows that text.
// SetCaption is the input; ShownText gives the text after the access marks are resolved, and width
// and height give the layout result. A label with Fit::SizedToText changes its width with each
// caption, while one with Fit::Centred keeps the geometry it was given.
TEST(CaptionLabelTest, ShowsAccessMarksAndMarkupAsTheRuleSays) {
  struct Case {
    const char* caption;  // Latin-1, as the logger sends it
    const char* shown;
  };
  const Case cases[] = {
      {"<b>x</b>", "<b>x</b>"},  // never markup
      {"&Read/Start", "Read/Start"}, {"Fish && Chips", "Fish & Chips"},
      {"trailing &", "trailing "},   {"\xE9t\xE9 21.5\xB0", "\xE9t\xE9 21.5\xB0"},
  };
  CaptionLabel label(CaptionLabel::Fit::Centred, nullptr);
  for (const Case& c : cases) {
    label.SetCaption(QString::fromLatin1(c.caption));
    EXPECT_EQ(label.ShownText(), QString::fromLatin1(c.shown)) << c.caption;
  }
}

TEST(CaptionLabelTest, TabMovesToTheNextStopOfEightAverageCharacters) {
  CaptionLabel label(CaptionLabel::Fit::SizedToText, nullptr);
  const QFontMetricsF metrics(label.font());
  // Taken from the label's own font, so the expected width holds with whatever font the machine
  // has.
  const qreal stop = 8 * metrics.averageCharWidth();

  label.SetCaption(QStringLiteral("\tx"));
  const int after_one_tab = label.width();
  // The label's width is a whole number of pixels and the metrics are fractional, hence the
  // tolerance.
  EXPECT_NEAR(after_one_tab, stop + metrics.horizontalAdvance(u'x'), 1.5);
  // Text shorter than a stop ends at the same stop: a stop, not a fixed width.
  label.SetCaption(QStringLiteral("ab\tx"));
  EXPECT_EQ(label.width(), after_one_tab);
  label.SetCaption(QStringLiteral("\t\tx"));
  EXPECT_NEAR(label.width(), after_one_tab + stop, 1.5);
}

TEST(CaptionLabelTest, StatusLineWidensAndNarrowsToItsText) {
  CaptionLabel label(CaptionLabel::Fit::SizedToText, nullptr);
  label.SetCaption(QStringLiteral("No Reply from Tempovik !"));
  const int long_width = label.width();
  // A blank caption must still leave the line some height.
  label.SetCaption(QStringLiteral(" "));
  EXPECT_LT(label.width(), long_width);
  EXPECT_GT(label.height(), 0);

  CaptionLabel fixed(CaptionLabel::Fit::Centred, nullptr);
  fixed.setGeometry(6, 19, 59, 20);
  fixed.SetCaption(QStringLiteral("a caption far wider than the label"));
  EXPECT_EQ(fixed.size(), QSize(59, 20));
}

}  // namespace
}  // namespace tempovik
