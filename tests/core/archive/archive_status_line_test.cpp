// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's notices on the status line, which the dialogue rewrites at every record.
#include "core/archive/archive_status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

using testing::Log;
using testing::RecordingWindow;

// Checks how ArchiveStatusLine joins the archive's notices to the Label1 caption before it reaches
// the window. The tests set captions and raise notices on status_line, then read the outcome from
// the recording window. Each test gets new members, built in the order declared because each takes
// the one before it.
class ArchiveStatusLineTest : public ::testing::Test {
 protected:
  std::string Status() { return window.captions[Label::Label1]; }

  Log log;
  RecordingWindow window{log};
  ArchiveStatusLine status_line{window};
};

TEST_F(ArchiveStatusLineTest, AFailureStaysBesideEveryStatusUntilTheNextReadOut) {
  status_line.ReadoutStarted({});
  status_line.SetCaption(Label::Label1, "Reading Tempovik Memory");
  // The notice joins the status already shown, without waiting for another SetCaption.
  status_line.ArchivingFailed("Cannot write /data/archive.sqlite: disk full");
  EXPECT_EQ(Status(),
            "Reading Tempovik Memory \xe2\x80\x94 Cannot write /data/archive.sqlite: disk full");
  status_line.SetCaption(Label::Label1, "2 records");
  EXPECT_EQ(Status(), "2 records \xe2\x80\x94 Cannot write /data/archive.sqlite: disk full");
  // A blank caption counts as no status, so the notice stands alone without the dash.
  status_line.SetCaption(Label::Label1, " ");
  EXPECT_EQ(Status(), "Cannot write /data/archive.sqlite: disk full");
  // Only the status line carries it.
  status_line.SetCaption(Label::SerialLabel, "417");
  EXPECT_EQ(window.captions[Label::SerialLabel], "417");

  status_line.ReadoutStarted({});
  status_line.SetCaption(Label::Label1, "Reading Tempovik Memory");
  EXPECT_EQ(Status(), "Reading Tempovik Memory");
}

TEST_F(ArchiveStatusLineTest, TheClockNoticeFollowsTheEndStatusUntilTheNextStatus) {
  status_line.SetCaption(Label::Label1, "3 Records Found");
  status_line.LoggerClockOff("Logger clock is 7 min behind this computer");
  EXPECT_EQ(Status(), "3 Records Found \xe2\x80\x94 Logger clock is 7 min behind this computer");
  // Unlike a failure, this notice is dropped by the next caption, with no ReadoutStarted needed.
  status_line.SetCaption(Label::Label1, "Reading Tempovik Memory");
  EXPECT_EQ(Status(), "Reading Tempovik Memory");
}

}  // namespace
}  // namespace tempovik
