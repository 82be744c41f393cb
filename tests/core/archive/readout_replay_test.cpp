// SPDX-License-Identifier: GPL-3.0-or-later
// The raw replies a read-out reports, and its records read again from them.

#include "core/archive/readout_replay.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/core/dialogue/dialogue_fixture.h"

namespace tempovik::testing {
namespace {

// Checks that a read-out can be rebuilt from the raw chunks received on the line. These chunks are
// sent through a dialogue, the listener collects both the raw replies and the records made from
// them, and the replies are then read again and compared with those records. The chunks cut one
// record in two, and another has a date that does not exist and extra fields, so neither the cuts
// nor odd content may change the outcome. The later tests build replies and records by hand to
// check a stopped read-out and the wording of a difference.
const std::vector<std::string> kReadout = {
    "417\r\n",        "09:41 15/06/04\r\n", "14:05 21/03/04 21.5C\r\n",
    "14:35 21/03/",   "04 -02.0C\r\n",      "14:40 30/02/04 19.5F 12 7\r\n",
    "No records\r\n",
};

// Drops the times so that the chunks can be compared with kReadout in one step, including their
// number and order.
std::vector<std::string> BytesOf(const std::vector<RawReply>& replies) {
  std::vector<std::string> bytes;
  for (const RawReply& reply : replies) bytes.push_back(reply.bytes);
  return bytes;
}

// Takes dialogue, listener, now and Receive from DialogueTest.
class RawRepliesTest : public DialogueTest {};

TEST_F(RawRepliesTest, EveryChunkOfTheReadoutAndNoOtherIsReportedAsReceived) {
  Receive("stray\r\n");  // before any read-out
  dialogue.Getdata();
  for (const std::string& chunk : kReadout) {
    // Moved before the chunk is received, so the first reply is stamped 450 ms after the start and
    // the seventh 3150 ms, which is 450 * (at + 1) below.
    now.utc_ms += 450;  // the poll interval
    Receive(chunk);
  }
  Receive("D2:08 500\r\n");  // the header after the end is the logger's, not the read-out's
  Receive("a3:25\r\n");
  // Equality of the whole list also proves that neither the stray line before Getdata nor the two
  // lines after the end were taken in.
  EXPECT_EQ(BytesOf(listener.replies), kReadout);
  for (std::size_t at = 0; at < listener.replies.size(); ++at) {
    EXPECT_EQ(listener.replies[at].ms_since_start, 450 * static_cast<std::int64_t>(at + 1));
  }

  // Read again, the chunks give the records the read-out gave, whatever the cuts.
  EXPECT_EQ(RecordsFromReplies(listener.replies, ReadoutEnd::Complete).size(), 3U);
  for (std::size_t at = 0; at < listener.records.size(); ++at) {
    const RecordRead again = RecordsFromReplies(listener.replies, ReadoutEnd::Complete)[at];
    // The record as the listener heard it is put into the stored form, because RecordDifference
    // compares a stored record with one read from the replies.
    StoredRecord archived;
    archived.record.timestamp = listener.records[at].timestamp;
    archived.record.temperature_text = listener.records[at].temperature_text;
    archived.record.temperature = listener.records[at].temperature;
    archived.record.unit = listener.records[at].unit;
    archived.record.fourth_field = listener.records[at].fourth_field;
    archived.words = {listener.records[at].time_word, listener.records[at].day_word,
                      listener.records[at].month_word, listener.records[at].year_word};
    EXPECT_EQ(RecordDifference(archived, again), std::nullopt) << at;
  }
}

TEST(ReadoutReplayTest, AReadoutStoppedMidRecordGivesThePieceShown) {
  std::vector<RawReply> replies;
  // The last chunk stops inside the temperature, with no unit and no line end. Since the read-out
  // ended as Stopped, that piece still counts as one record.
  for (const char* chunk : {"417\r\n", "09:41 15/06/04\r\n", "14:35 21/03/04 -02"}) {
    replies.push_back({chunk, 0});
  }
  EXPECT_EQ(RecordsFromReplies(replies, ReadoutEnd::Stopped).size(), 1U);
  EXPECT_TRUE(RecordsFromReplies({}, std::nullopt).empty());
}

TEST(ReadoutReplayTest, TheDifferenceNamesTheFieldWithBothValues) {
  RecordRead sent;
  sent.time_word = "14:05";
  sent.day_word = "21";
  sent.month_word = "03";
  sent.year_word = "04";
  sent.timestamp = LocalDateTime{2004, 3, 21, 14, 5, 0};
  sent.temperature_text = "21.5";
  sent.temperature = 21.5;
  sent.unit = "C";
  StoredRecord same;
  same.record.timestamp = sent.timestamp;
  same.record.temperature_text = "21.5";
  same.record.temperature = 21.5;
  same.record.unit = "C";
  same.words = {"14:05", "21", "03", "04"};
  // The unchanged pair must match first; otherwise a difference found below might not come from
  // the case's own change.
  ASSERT_EQ(RecordDifference(same, sent), std::nullopt);

  struct Case {
    std::function<void(StoredRecord&)> change;
    std::string difference;
  };
  // Each case alters one field. Changing the temperature text leaves the number at 21.5, so text
  // and value are compared separately. A changed day shows the whole time and date, a missing
  // timestamp reads "none", and the byte B0 comes out as C2 B0, its UTF-8 form.
  const std::vector<Case> cases = {
      {[](StoredRecord& r) { r.record.temperature_text = "29.5"; },
       "temperature \"29.5\" where the logger sent \"21.5\""},
      {[](StoredRecord& r) { r.record.temperature = 29.5; },
       "temperature value 29.500000 where the logger sent 21.500000"},
      {[](StoredRecord& r) { r.words.day = "22"; },
       "time and date \"14:05 22/03/04\" where the logger sent \"14:05 21/03/04\""},
      {[](StoredRecord& r) { r.record.timestamp.reset(); },
       "timestamp none where the logger sent 2004-03-21T14:05:00"},
      {[](StoredRecord& r) { r.record.unit = "F"; }, "unit \"F\" where the logger sent \"C\""},
      {[](StoredRecord& r) { r.record.fourth_field = "\xb0"; },
       "fourth field \"\xc2\xb0\" where the logger sent \"\""},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one change from carrying over into the next.
    StoredRecord changed = same;
    c.change(changed);
    EXPECT_EQ(RecordDifference(changed, sent), c.difference);
  }
}

}  // namespace
}  // namespace tempovik::testing
