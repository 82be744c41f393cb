// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/readout_replay.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include "core/dialogue/dialogue.h"
#include "core/dialogue/text.h"

namespace tempovik {
namespace {

// The replay's line: what the dialogue would send goes nowhere.
class SilentLine : public SerialLine {
 public:
  // Claims every byte as sent, so that the dialogue never meets a failing line during a replay.
  std::int32_t SendBytes(const char* /*data*/, std::int32_t count) override { return count; }
};

// Hands each record on as the dialogue gives it, copying nothing.
class RecordPasser : public DialogueListener, public OperatorQuestions {
 public:
  // Keeps a reference to the function, not a copy, so `visit` must outlive the passer.
  explicit RecordPasser(const std::function<void(const RecordRead&)>& visit) : visit_(visit) {}
  void OnEvent(const DialogueEvent& event) override {
    // Every other kind of event is dropped. The record belongs to the event, so a visitor that
    // needs it after the call must copy it.
    if (const auto* final_record = std::get_if<RecordFinal>(&event)) visit_(final_record->record);
  }
  // Nobody is there to ask during a replay, so the answer is no.
  bool ConfirmClearMemory() override { return false; }

 private:
  const std::function<void(const RecordRead&)>& visit_;
};

// The quotes make an empty text or a trailing space visible in the message.
std::string Quoted(std::string_view latin1) { return "\"" + Latin1ToUtf8(latin1) + "\""; }

std::string MomentText(const std::optional<LocalDateTime>& moment) {
  return moment ? ToIsoSeconds(*moment) : "none";
}

}  // namespace

void ReplayRecords(std::span<const RawReply> replies, std::optional<ReadoutEnd> end,
                   const std::function<void(const RecordRead&)>& visit) {
  // The line and the passer are declared ahead of the dialogue that uses them, so they are
  // destroyed after it.
  SilentLine line;
  RecordPasser passer(visit);
  // The clock hands out an empty ComputerTime instead of the present time, so a replay gives the
  // same records whenever it runs. The passer serves twice: here it answers the operator
  // questions, and below it listens for the records.
  Dialogue dialogue(line, passer, [] { return ComputerTime{}; });
  dialogue.Listen(passer);
  // Comes after Listen and before the first reply, so that the dialogue is already reading out,
  // with the passer attached, when the bytes arrive.
  dialogue.Getdata();
  for (const RawReply& reply : replies) {
    // Comm1Rx takes a 32-bit count, so the size is capped before the cast, which could otherwise
    // turn a huge one into a negative number.
    const std::size_t size =
        std::min<std::size_t>(reply.bytes.size(), std::numeric_limits<std::int32_t>::max());
    dialogue.Comm1Rx(reply.bytes.data(), static_cast<std::int32_t>(size));
  }
  // A complete read-out ended with its last reply; any other ends here as it ended then.
  dialogue.EndReadout(end.value_or(ReadoutEnd::ProgramClosed));
}

std::vector<RecordRead> RecordsFromReplies(std::span<const RawReply> replies,
                                           std::optional<ReadoutEnd> end) {
  std::vector<RecordRead> records;
  // push_back copies each record, since the one handed over lasts only for the call.
  ReplayRecords(replies, end, [&records](const RecordRead& record) { records.push_back(record); });
  return records;
}

std::optional<std::string> RecordDifference(const StoredRecord& archived,
                                            const RecordRead& from_bytes) {
  const ArchivedRecord& record = archived.record;
  const RecordWords& words = archived.words;
  // Nearly every record is the same: compare first, and write words only for a difference.
  if (record.temperature_text == from_bytes.temperature_text &&
      record.temperature == from_bytes.temperature && words.time == from_bytes.time_word &&
      words.day == from_bytes.day_word && words.month == from_bytes.month_word &&
      words.year == from_bytes.year_word && record.timestamp == from_bytes.timestamp &&
      record.unit == from_bytes.unit && record.fourth_field == from_bytes.fourth_field) {
    return std::nullopt;
  }
  const auto date_words = [](std::string_view time, std::string_view day, std::string_view month,
                             std::string_view year) {
    // Joins the four words as they were sent, e.g. "12:30", "1", "2" and "2024" to "12:30
    // 1/2/2024", so that one message covers them all.
    return std::string(time) + " " + std::string(day) + "/" + std::string(month) + "/" +
           std::string(year);
  };
  const std::string archived_words = date_words(words.time, words.day, words.month, words.year);
  const std::string sent_words = date_words(from_bytes.time_word, from_bytes.day_word,
                                            from_bytes.month_word, from_bytes.year_word);
  const auto differs = [](std::string_view what, const std::string& stored,
                          const std::string& sent) {
    return std::string(what) + " " + stored + " where the logger sent " + sent;
  };
  // From here on the fields are checked in a fixed order and only the first difference is
  // reported: a record whose temperature text and unit both differ names the temperature alone.
  if (record.temperature_text != from_bytes.temperature_text) {
    return differs("temperature", Quoted(record.temperature_text),
                   Quoted(from_bytes.temperature_text));
  }
  // Reached only when the texts agree, so this is a difference in the number kept beside the text.
  // It is written with six decimals, 21.5 as "21.500000", and a missing one as "none".
  if (record.temperature != from_bytes.temperature) {
    const auto value = [](const std::optional<double>& v) {
      return v ? std::to_string(*v) : std::string("none");
    };
    return differs("temperature value", value(record.temperature), value(from_bytes.temperature));
  }
  if (archived_words != sent_words) {
    return differs("time and date", Quoted(archived_words), Quoted(sent_words));
  }
  // The words agree here, so what differs is the moment made from them.
  if (record.timestamp != from_bytes.timestamp) {
    return differs("timestamp", MomentText(record.timestamp), MomentText(from_bytes.timestamp));
  }
  if (record.unit != from_bytes.unit) {
    return differs("unit", Quoted(record.unit), Quoted(from_bytes.unit));
  }
  if (record.fourth_field != from_bytes.fourth_field) {
    return differs("fourth field", Quoted(record.fourth_field), Quoted(from_bytes.fourth_field));
  }
  return std::nullopt;
}

}  // namespace tempovik
