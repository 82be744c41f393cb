// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/merged_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/records/archived_records.h"

namespace tempovik {
namespace {

using testing::Reading;

// The record comes in by value, so stamping it leaves the caller's own copy as it was. The fourth
// field is empty unless a case gives one.
ArchivedRecord FromReadout(ArchivedRecord record, std::int64_t readout_utc_ms,
                           std::string fourth_field = "") {
  record.readout_utc_ms = readout_utc_ms;
  record.fourth_field = std::move(fourth_field);
  return record;
}

ArchivedRecord WithoutTimestamp(std::int64_t readout_utc_ms) {
  // Reading needs a time to build a record, so a valid one goes in and is cleared afterwards. Two
  // calls with different read-out times then differ in nothing else.
  ArchivedRecord record = FromReadout(Reading("2004-03-21T10:00", 4.0), readout_utc_ms);
  record.timestamp.reset();
  return record;
}

// One line per record, so that a failure shows the whole history.
std::vector<std::string> Lines(const std::vector<ArchivedRecord>& records) {
  std::vector<std::string> lines;
  for (const ArchivedRecord& record : records) {
    // A record without a timestamp shows "-" for its time. The read-out time at the end tells
    // which of several equal copies was kept.
    lines.push_back(record.serial_number + " " +
                    (record.timestamp ? ToIsoMinutes(*record.timestamp) : "-") + " " +
                    record.temperature_text + record.unit + " [" + record.fourth_field + "] from " +
                    std::to_string(record.readout_utc_ms));
  }
  return lines;
}

TEST(MergedHistoryTest, KeepsOneCopyOfEachRecordFromTheEarliestReadoutInTimeOrder) {
  constexpr std::int64_t kFirst = 1'000;
  constexpr std::int64_t kSecond = 2'000;
  // Same time and temperature as a record of logger 417; the serial number alone must keep the two
  // apart.
  ArchivedRecord other_logger = FromReadout(Reading("2004-03-21T10:00", 5.0), kSecond);
  other_logger.serial_number = "418";
  // The second read-out comes first: the memory was read again without clearing it.
  const std::vector<ArchivedRecord> records = {
      FromReadout(Reading("2004-03-21T10:00", 5.0), kSecond),
      FromReadout(Reading("2004-03-21T10:10", 5.5), kSecond, "x"),
      FromReadout(Reading("2004-03-21T10:20", 6.0), kSecond),
      WithoutTimestamp(kSecond),
      other_logger,
      FromReadout(Reading("2004-03-21T10:10", 5.5), kFirst),
      WithoutTimestamp(kFirst),
      FromReadout(Reading("2004-03-21T10:00", 5.0), kFirst),
      FromReadout(Reading("2004-03-21T10:10", 5.6), kFirst),
      FromReadout(Reading("2004-03-21T10:10", 5.5), kFirst),  // twice in one read-out
  };
  // Ten records become eight: the later copy of 10:00 and the repeated 5.5 at 10:10 go. The 5.5
  // with "x" stays, because a different fourth field makes it a different record. At equal times
  // the earlier read-out comes first. Records without a timestamp go last, and both stay although
  // they look alike.
  EXPECT_EQ(Lines(MergeReadouts(records)), (std::vector<std::string>{
                                               "417 2004-03-21T10:00 5.0C [] from 1000",
                                               "418 2004-03-21T10:00 5.0C [] from 2000",
                                               "417 2004-03-21T10:10 5.5C [] from 1000",
                                               "417 2004-03-21T10:10 5.6C [] from 1000",
                                               "417 2004-03-21T10:10 5.5C [x] from 2000",
                                               "417 2004-03-21T10:20 6.0C [] from 2000",
                                               "417 - 4.0C [] from 1000",
                                               "417 - 4.0C [] from 2000",
                                           }));
  EXPECT_TRUE(MergeReadouts({}).empty());
}

}  // namespace
}  // namespace tempovik
