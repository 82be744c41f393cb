// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/history_before_readout.h"

#include <gtest/gtest.h>

#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

// The archive files the read-out under its logger as soon as it hears the serial number;
// the history still answers with the read-out before.
TEST(HistoryBeforeReadoutTest, AnswersWithWhatWasKnownWhenTheReadoutNamedItsLogger) {
  testing::MemoryReadoutHistory archived;
  archived.last_record_counts["417"] = 12;
  HistoryBeforeReadout history;
  history.UseArchived(&archived);

  history.OnEvent(SerialNumberRead{.serial_number = "417", .of_readout = true});
  archived.last_record_counts.erase("417");  // this read-out, in progress, is now the last
  EXPECT_EQ(history.LastRecordCount("417"), 12);

  archived.last_record_counts["9"] = 3;
  EXPECT_EQ(history.LastRecordCount("9"), 3);
  history.OnEvent(SerialNumberRead{.serial_number = "9", .of_readout = false});
  archived.last_record_counts["9"] = 4;
  EXPECT_EQ(history.LastRecordCount("9"), 4) << "a serial number outside a read-out is no lookup";
}

}  // namespace
}  // namespace tempovik
