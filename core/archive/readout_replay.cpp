// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/readout_replay.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/dialogue/dialogue.h"
#include "core/dialogue/text.h"

namespace tempovik {
namespace {

// The replay's line: what the dialogue would send goes nowhere.
class SilentLine : public SerialLine {
 public:
  std::int32_t SendBytes(const char* /*data*/, std::int32_t count) override { return count; }
};

class RecordCollector : public DialogueListener, public OperatorQuestions {
 public:
  void OnEvent(const DialogueEvent& event) override {
    if (const auto* final_record = std::get_if<RecordFinal>(&event)) {
      records.push_back(final_record->record);
    }
  }
  bool ConfirmClearMemory() override { return false; }

  std::vector<RecordRead> records;
};

std::string Quoted(std::string_view latin1) { return "\"" + Latin1ToUtf8(latin1) + "\""; }

std::string MomentText(const std::optional<LocalDateTime>& moment) {
  return moment ? ToIsoSeconds(*moment) : "none";
}

}  // namespace

std::vector<RecordRead> RecordsFromReplies(std::span<const RawReply> replies,
                                           std::optional<ReadoutEnd> end) {
  SilentLine line;
  RecordCollector collector;
  Dialogue dialogue(line, collector, [] { return ComputerTime{}; });
  dialogue.Listen(collector);
  dialogue.Getdata();
  for (const RawReply& reply : replies) {
    const std::size_t size =
        std::min<std::size_t>(reply.bytes.size(), std::numeric_limits<std::int32_t>::max());
    dialogue.Comm1Rx(reply.bytes.data(), static_cast<std::int32_t>(size));
  }
  // A complete read-out ended with its last reply; any other ends here as it ended then.
  dialogue.EndReadout(end.value_or(ReadoutEnd::ProgramClosed));
  return std::move(collector.records);
}

std::optional<std::string> RecordDifference(const StoredRecord& archived,
                                            const RecordRead& from_bytes) {
  const auto words = [](std::string_view time, std::string_view day, std::string_view month,
                        std::string_view year) {
    return std::string(time) + " " + std::string(day) + "/" + std::string(month) + "/" +
           std::string(year);
  };
  const std::string archived_words =
      words(archived.words.time, archived.words.day, archived.words.month, archived.words.year);
  const std::string sent_words =
      words(from_bytes.time_word, from_bytes.day_word, from_bytes.month_word, from_bytes.year_word);
  const auto differs = [](std::string_view what, const std::string& stored,
                          const std::string& sent) {
    return std::string(what) + " " + stored + " where the logger sent " + sent;
  };
  const ArchivedRecord& record = archived.record;
  if (record.temperature_text != from_bytes.temperature_text) {
    return differs("temperature", Quoted(record.temperature_text),
                   Quoted(from_bytes.temperature_text));
  }
  if (record.temperature != from_bytes.temperature) {
    const auto value = [](const std::optional<double>& v) {
      return v ? std::to_string(*v) : std::string("none");
    };
    return differs("temperature value", value(record.temperature), value(from_bytes.temperature));
  }
  if (archived_words != sent_words) {
    return differs("time and date", Quoted(archived_words), Quoted(sent_words));
  }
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
