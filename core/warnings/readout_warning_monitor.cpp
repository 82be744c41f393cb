// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/warnings/readout_warning_monitor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/archive/readout_archiver.h"
#include "core/dialogue/text.h"
#include "core/records/rule_excursions.h"

namespace tempovik {
namespace {

// Ties a kind to its lasting name; the lookups in both directions search the same table.
struct KindName {
  WarningKind kind;
  std::string_view name;
};

// A new `WarningKind` needs a row here and a larger array size; without the row its name is empty
// and cannot be read back. A changed name makes `WarningKindNamed` give nothing for text stored
// under the old one.
constexpr std::array<KindName, 11> kKindNames = {{
    {WarningKind::MemoryFilling, "memory-filling"},
    {WarningKind::MemoryNearlyFull, "memory-nearly-full"},
    {WarningKind::ClockOffset, "clock-offset"},
    {WarningKind::ClockDrift, "clock-drift"},
    {WarningKind::ReadoutInterrupted, "readout-interrupted"},
    {WarningKind::LoggerSilent, "logger-silent"},
    {WarningKind::LimitWarning, "limit-warning"},
    {WarningKind::LimitAlarm, "limit-alarm"},
    {WarningKind::CalibrationDueWithinThreeMonths, "calibration-due-3-months"},
    {WarningKind::CalibrationDueWithinOneMonth, "calibration-due-1-month"},
    {WarningKind::CalibrationOverdue, "calibration-overdue"},
}};

// The format must take exactly one double. The result is cut at 31 characters, as the buffer also
// holds the closing zero.
std::string Formatted(const char* format, double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

// "45 s", "7 min 5 s", "3 h 5 min", "2 days 4 h".
std::string OffsetWords(std::int64_t seconds) {
  // Expects an offset without sign; the caller says "behind" or "ahead of" itself.
  if (seconds < 60) return std::to_string(seconds) + " s";
  const std::int64_t minutes = seconds / 60;
  if (minutes < 60) {
    std::string words = std::to_string(minutes) + " min";
    if (seconds % 60 != 0) words += " " + std::to_string(seconds % 60) + " s";
    return words;
  }
  // At most two units are named and the rest is dropped, not rounded: 90061 seconds are 25 hours,
  // 1 minute and 1 second, and read "1 day 1 h". A second unit of zero is left out, so 7200
  // seconds read "2 h".
  const std::int64_t hours = minutes / 60;
  if (hours < 24) {
    std::string words = std::to_string(hours) + " h";
    if (minutes % 60 != 0) words += " " + std::to_string(minutes % 60) + " min";
    return words;
  }
  std::string words = std::to_string(hours / 24) + (hours / 24 == 1 ? " day" : " days");
  if (hours % 24 != 0) words += " " + std::to_string(hours % 24) + " h";
  return words;
}

std::string_view EndWords(ReadoutEnd how) {
  switch (how) {
    case ReadoutEnd::Complete:
      return "complete";
    case ReadoutEnd::Stopped:
      return "stopped";
    case ReadoutEnd::Restarted:
      return "another command took the line";
    case ReadoutEnd::ConnectionLost:
      return "the connection was lost";
    case ReadoutEnd::ProgramClosed:
      return "the program ended";
  }
  return "";
}

// Gives a record just read the form that `CheckProfile` takes, so the limits can be checked
// without fetching the records from the archive.
ArchivedRecord ArchivedFrom(const RecordRead& record, std::string_view serial_number,
                            std::int64_t readout_utc_ms) {
  return ArchivedRecord{.serial_number = std::string(serial_number),
                        .timestamp = record.timestamp,
                        .temperature_text = record.temperature_text,
                        .temperature = record.temperature,
                        .unit = record.unit,
                        .fourth_field = record.fourth_field,
                        .readout_utc_ms = readout_utc_ms};
}

}  // namespace

std::string_view WarningKindName(WarningKind kind) {
  for (const KindName& known : kKindNames) {
    if (known.kind == kind) return known.name;
  }
  return "";
}

std::optional<WarningKind> WarningKindNamed(std::string_view name) {
  for (const KindName& known : kKindNames) {
    if (known.name == name) return known.kind;
  }
  return std::nullopt;
}

ReadoutWarningMonitor::ReadoutWarningMonitor(WarningThresholds thresholds,
                                             WarningMonitorParts parts)
    : thresholds_(thresholds), parts_(std::move(parts)) {}

// Gathers one read-out at a time in `readout_`, from `ReadoutStarted` until `Judge` takes it. A
// read-out that ends early is judged at its end; a complete one waits for `SetsAndStationsRead`,
// or for `Finish` if that never comes. Serial numbers, clocks and versions that are not part of a
// read-out are ignored, as are events without a handler here.
void ReadoutWarningMonitor::OnEvent(const DialogueEvent& event) {
  std::visit(Overloaded{
                 [this](const ReadoutStarted& e) {
                   // A read-out cut short by the next one is judged before the next begins.
                   Finish();
                   readout_.emplace();
                   readout_->start = e.start;
                 },
                 [this](const SerialNumberRead& e) {
                   if (e.of_readout && readout_) readout_->serial_number = e.serial_number;
                 },
                 [this](const LoggerClockRead& e) {
                   if (e.of_readout && readout_) {
                     readout_->clock_offset_seconds = ClockDifferenceSeconds(e.clock);
                   }
                 },
                 [this](const RecordFinal& e) {
                   // Records that arrive after the end are not part of this read-out. Each one
                   // kept takes the serial number known at that moment.
                   if (readout_ && !readout_->ended) {
                     readout_->records.push_back(ArchivedFrom(e.record, readout_->serial_number,
                                                              readout_->start.at.utc_ms));
                   }
                 },
                 [this](const ReadoutEnded& e) {
                   if (!readout_) return;
                   readout_->ended = e;
                   // Waiting after a complete end lets a `VersionRead` that follows it still
                   // supply the memory size for the memory warning.
                   if (e.how != ReadoutEnd::Complete) Judge();
                 },
                 [this](const VersionRead& e) {
                   if (e.of_readout && readout_) readout_->memory_size = e.memory_size;
                 },
                 [this](const SetsAndStationsRead& e) {
                   if (e.of_readout) Judge();
                 },
                 [](const auto&) {},
             },
             event);
}

// Judges a read-out that has ended but is still waiting; one without a `ReadoutEnded` is dropped
// without warnings.
void ReadoutWarningMonitor::Finish() {
  if (readout_ && readout_->ended) Judge();
  readout_.reset();
}

void ReadoutWarningMonitor::Judge() {
  // This test lets callers ask at any time: without an ended read-out nothing happens.
  if (!readout_ || !readout_->ended) return;
  // The read-out is moved out and the member cleared before any check runs or listener is called,
  // so it is judged once. The reset is needed because moving from an optional's value leaves the
  // optional filled.
  const Readout readout = std::move(*readout_);
  readout_.reset();

  // The archive number is asked for now, not at the start of the read-out. The logger's name can
  // be looked up only by its serial number, so it stays empty without one.
  ReadoutWarnings found{
      .serial_number = readout.serial_number,
      .logger_name = parts_.logger_name_of && !readout.serial_number.empty()
                         ? parts_.logger_name_of(readout.serial_number)
                         : std::string(),
      .device_path = readout.start.device_path,
      .started = readout.start.at,
      .readout_id = parts_.archived_readout ? parts_.archived_readout() : std::nullopt,
      .warnings = {}};
  // The checks return nothing when all is well; this keeps only real warnings, in the order of the
  // checks.
  auto add = [&found](std::optional<ReadoutWarning> warning) {
    if (warning) found.warnings.push_back(std::move(*warning));
  };
  const bool complete = readout.ended->how == ReadoutEnd::Complete;
  add(EndWarning(*readout.ended, !readout.serial_number.empty(), readout.start.device_path));
  // An interrupted read-out has counted only part of the records, so its count would say too
  // little about how full the memory is.
  if (complete) {
    add(MemoryWarning(readout.ended->records_read, readout.memory_size, thresholds_));
  }
  if (readout.clock_offset_seconds) {
    add(ClockOffsetWarning(*readout.clock_offset_seconds, thresholds_));
    // The drift compares this reading with earlier ones of the same logger, so it needs both a
    // history and a serial number; the offset warning above needs neither.
    if (parts_.clock_history != nullptr && !readout.serial_number.empty()) {
      auto earlier =
          parts_.clock_history->EarlierClockReadings(readout.serial_number, found.readout_id);
      // When the history cannot be read, only the drift warning is left out.
      if (earlier.ok()) {
        std::vector<ClockReading> readings = std::move(earlier).value();
        // The present reading goes last, after those from the history.
        readings.push_back(ClockReading{.computer_utc_ms = readout.start.at.utc_ms,
                                        .offset_seconds = *readout.clock_offset_seconds});
        add(ClockDriftWarning(readings, thresholds_));
      }
    }
  }
  if (parts_.profile_of && !readout.serial_number.empty()) {
    if (const auto profile = parts_.profile_of(readout.serial_number)) {
      for (ReadoutWarning& warning : LimitWarnings(readout.records, *profile)) {
        add(std::move(warning));
      }
    }
  }
  // Listeners hear only of read-outs with at least one warning, and get all its warnings in one
  // call.
  if (found.warnings.empty()) return;
  for (WarningListener* listener : listeners_) listener->OnReadoutWarnings(found);
}

std::optional<ReadoutWarning> MemoryWarning(std::int64_t records_held, std::string_view memory_size,
                                            const WarningThresholds& thresholds) {
  const std::optional<double> used = MemoryUsedPercent(records_held, memory_size);
  if (!used) return std::nullopt;
  // The share is rounded down, so 94.7 shows as 94 % and the message never names a threshold that
  // has not been reached.
  const std::string filled = "Memory " + Formatted("%.0f", std::floor(*used)) + " % full (" +
                             std::to_string(records_held) + " of " + Latin1ToUtf8(memory_size) +
                             " records)";
  // The higher threshold is tested first, because a share above it also passes the lower one: with
  // 80 and 95, a share of 96 must give the stronger warning.
  if (*used >= thresholds.memory_nearly_full_percent) {
    return ReadoutWarning{WarningKind::MemoryNearlyFull,
                          filled + ": clear it now, or the logger runs out of room."};
  }
  if (*used >= thresholds.memory_filling_percent) {
    return ReadoutWarning{WarningKind::MemoryFilling, filled + ": clear it soon."};
  }
  return std::nullopt;
}

std::optional<ReadoutWarning> ClockOffsetWarning(std::int64_t offset_seconds,
                                                 const WarningThresholds& thresholds) {
  // The size is compared without its sign, so slow and fast clocks are treated alike: -300 reads
  // "5 min behind this computer".
  const std::int64_t off = offset_seconds < 0 ? -offset_seconds : offset_seconds;
  // An offset equal to the threshold already warns, which matches "warning from" in the text.
  if (off < thresholds.clock_offset_seconds) return std::nullopt;
  return ReadoutWarning{
      WarningKind::ClockOffset,
      "Clock " + OffsetWords(off) + (offset_seconds < 0 ? " behind" : " ahead of") +
          " this computer (warning from " + OffsetWords(thresholds.clock_offset_seconds) +
          "): set the logger's clock."};
}

std::optional<ReadoutWarning> ClockDriftWarning(std::span<const ClockReading> readings,
                                                const WarningThresholds& thresholds) {
  const std::optional<ClockDrift> drift = ClockDriftOf(readings);
  // Too few usable readings give no drift or no ppm value. Otherwise the drift must lie beyond the
  // threshold with its uncertainty taken into account, so that a coarse measurement alone raises
  // no warning.
  if (!drift || !drift->ppm || !DriftCertainlyBeyond(*drift, thresholds.clock_drift_ppm)) {
    return std::nullopt;
  }
  // The uncertainty is rounded up, 3.2 to 4, so that the text does not claim more precision than
  // there is. The threshold is printed with `%g`, which shows 20.0 as "20".
  return ReadoutWarning{WarningKind::ClockDrift,
                        "Clock drifts " + Formatted("%.0f", *drift->ppm) + " ppm (± " +
                            Formatted("%.0f", std::ceil(drift->ppm_uncertainty)) +
                            ") since the read-out before (warning from " +
                            Formatted("%g", thresholds.clock_drift_ppm) +
                            " ppm): its clock may need a service."};
}

std::optional<ReadoutWarning> EndWarning(const ReadoutEnded& ended, bool serial_read,
                                         std::string_view device_path) {
  if (ended.how == ReadoutEnd::Complete) return std::nullopt;
  // The logger counts as silent only when the connection was lost before any sign of it. A serial
  // number or a single record makes it an interruption, and so does a stop by the operator, even
  // after 0 records.
  if (!serial_read && ended.records_read == 0 && ended.how == ReadoutEnd::ConnectionLost) {
    return ReadoutWarning{
        WarningKind::LoggerSilent,
        "No answer from the logger on " + std::string(device_path) + ": is it on and connected?"};
  }
  return ReadoutWarning{WarningKind::ReadoutInterrupted,
                        "Read-out interrupted (" + std::string(EndWords(ended.how)) + ") after " +
                            std::to_string(ended.records_read) +
                            (ended.records_read == 1 ? " record" : " records") +
                            "; those read are kept. Read it out again."};
}

std::vector<ReadoutWarning> LimitWarnings(std::span<const ArchivedRecord> records,
                                          const LimitProfile& profile) {
  const ProfileOutcome outcome = CheckProfile(records, profile);
  std::vector<ReadoutWarning> warnings;
  // Gives at most two warnings, the alarm before the warning, each naming all the broken rules of
  // its level.
  for (const Verdict level : {Verdict::Alarm, Verdict::Warning}) {
    std::string broken;
    std::optional<LocalDateTime> first;
    for (std::size_t rule = 0; rule < outcome.rules.size(); ++rule) {
      // Outcomes and rules are matched by position, so `CheckProfile` must return them in the
      // order of the profile.
      const RuleOutcome& checked = outcome.rules[rule];
      if (checked.verdict != level) continue;
      if (!broken.empty()) broken += "; ";
      broken += RuleText(profile.rules[rule]);
      // Keeps the earliest time over all the broken rules of this level, whichever rule it belongs
      // to. A rule without a time is still named but does not count here.
      if (checked.broken_at && (!first || *checked.broken_at < *first)) first = checked.broken_at;
    }
    if (broken.empty()) continue;
    const bool alarm = level == Verdict::Alarm;
    std::string message = std::string(alarm ? "Alarm" : "Warning") + " of limit profile " +
                          profile.name + ": " + broken;
    // When no broken rule has a time, the message ends after the rules.
    if (first) {
      // A person reads "2026-05-01 08:45" more easily than the ISO "T" between.
      std::string at = ToIsoMinutes(*first);
      std::replace(at.begin(), at.end(), 'T', ' ');
      message += ", first broken at " + at;
    }
    message += ".";
    warnings.push_back(
        ReadoutWarning{alarm ? WarningKind::LimitAlarm : WarningKind::LimitWarning, message});
  }
  return warnings;
}

std::string LoggerCalled(std::string_view serial_number, std::string_view logger_name,
                         std::string_view device_path) {
  // Without a serial number the device path is the only thing left to name the logger by; a name
  // is then not shown.
  if (serial_number.empty()) return "Logger on " + std::string(device_path);
  // The logger's control bytes, and a name's, never reach a terminal or the journal, where
  // a line break would make a line of its own.
  std::string serial(serial_number);
  // The serial number is still Latin-1 here, one byte to a character, so both control ranges can
  // be tested byte by byte. After the conversion the upper range would take two bytes.
  for (char& c : serial) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) c = '?';
  }
  std::string called = "Logger " + Latin1ToUtf8(serial);
  if (!logger_name.empty()) {
    called += " (";
    // The name is UTF-8, where the controls U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F.
    // Such a pair becomes one "?", while 0xC2 0xB0, the degree sign, passes unchanged.
    for (std::size_t i = 0; i < logger_name.size(); ++i) {
      const auto byte = static_cast<unsigned char>(logger_name[i]);
      // The last byte has no successor; the 0 stands in for it and can never complete a pair.
      const auto next =
          i + 1 < logger_name.size() ? static_cast<unsigned char>(logger_name[i + 1]) : 0;
      const bool c1 = byte == 0xC2 && next >= 0x80 && next < 0xA0;
      // Skips the second byte of the pair. The line below then writes "?" and does not read
      // `logger_name[i]`, so the moved index does no harm.
      if (c1) ++i;
      called += byte < 0x20 || byte == 0x7F || c1 ? '?' : logger_name[i];
    }
    called += ")";
  }
  return called;
}

// For serial number 4711, named "Freezer", in read-out 12, the line is "Logger 4711 (Freezer): ",
// the message and " (read-out 12)". The last part is missing when the read-out has no number in
// the archive.
std::string WarningLine(const ReadoutWarnings& warnings, const ReadoutWarning& warning) {
  std::string line =
      LoggerCalled(warnings.serial_number, warnings.logger_name, warnings.device_path) + ": " +
      warning.message;
  if (warnings.readout_id) line += " (read-out " + std::to_string(*warnings.readout_id) + ")";
  return line;
}

}  // namespace tempovik
