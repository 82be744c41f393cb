// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/overlay_lines.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "core/archive/archive_browsing.h"
#include "core/dialogue/text.h"
#include "core/records/corrected_values.h"
#include "core/records/records_text.h"

namespace tempovik {
namespace {

// Turns archived records into named chart lines, either from whole logger histories or from single
// read-outs. Each of the three builders sets a title, fetches records one source at a time and
// passes them to AddLines, which splits them by unit and appends to the shared OverlaySet, adding
// up the readings left out. Names and offsets come straight from the given LoggerFacts or, for
// read-outs, from a map by serial number filled once from the registry. The first failed query
// ends the build with its error, and the lines gathered so far are dropped.
bool IsBlank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// An empty serial number gets words of its own, so that its legend entry is not blank. The others
// are converted, since legend names are UTF-8.
std::string SerialName(std::string_view serial_number) {
  return serial_number.empty() ? std::string("unknown logger") : Latin1ToUtf8(serial_number);
}

// What a logger's lines are called and corrected by.
struct LineSource {
  std::string name;
  std::optional<double> offset;  // its newest calibration's, when it has one
};

LineSource SourceOf(const LoggerFacts& logger) {
  return {.name = LegendName(logger),
          .offset = logger.calibration ? std::optional(logger.calibration->offset) : std::nullopt};
}

// Adds `records`' readings as one line per unit, named `name` (with the unit when there are
// several), each followed by its corrected line when the logger has an offset.
void AddLines(OverlaySet& set, const LineSource& source, std::span<const ArchivedRecord> records) {
  SeriesByUnit split = SplitByUnit(records);
  // Added, not assigned: the set's counts run over all sources, and this is called once for each.
  set.without_timestamp += split.without_timestamp;
  set.without_temperature += split.without_temperature;
  // Judged for this source alone: a logger with one unit keeps its plain name even when another
  // logger in the set has a different unit.
  const bool several_units = split.series.size() > 1;
  for (UnitSeries& series : split.series) {
    std::string line_name = source.name;
    if (several_units) line_name += " (" + UnitSymbol(series.unit) + ")";
    std::optional<OverlayLine> corrected;
    // The test is for an offset being there, not for its size, so an offset of 0 gives a corrected
    // line too. It must be built before the push below, which moves the name and the series away.
    if (source.offset) {
      corrected = OverlayLine{.name = line_name + ", corrected by " + OffsetText(*source.offset),
                              .series = CorrectedSeries(series, *source.offset),
                              .corrected = true};
    }
    set.lines.push_back({.name = std::move(line_name), .series = std::move(series)});
    // After the stored line, so that it is drawn over it.
    if (corrected) set.lines.push_back(std::move(*corrected));
  }
}

using SourcesBySerial = std::map<std::string, LineSource, std::less<>>;

// Each logger's legend name and offset by its serial number; none without a registry.
Result<SourcesBySerial> LineSources(LoggerRegistry* registry) {
  SourcesBySerial sources;
  // No registry is not a failure: the empty map makes SourceIn fall back to the serial number,
  // with no offset, for every read-out.
  if (registry == nullptr) return sources;
  const Result<std::vector<LoggerFacts>> loggers = registry->ListLoggers();
  if (!loggers.ok()) return Result<SourcesBySerial>::Failed(loggers.error());
  for (const LoggerFacts& logger : loggers.value()) {
    // Should a serial number come twice, the first logger listed keeps its entry.
    sources.emplace(logger.serial_number, SourceOf(logger));
  }
  return sources;
}

LineSource SourceIn(const SourcesBySerial& sources, std::string_view serial_number) {
  // The map's transparent comparison lets the view be looked up without making a string. The
  // caller gets a copy, which it may rename without changing the map.
  const auto known = sources.find(serial_number);
  return known != sources.end()
             ? known->second
             : LineSource{.name = SerialName(serial_number), .offset = std::nullopt};
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many) + " overlaid";
}

}  // namespace

std::vector<std::string> OverlayUnits(const OverlaySet& set) {
  std::vector<std::string> units;
  for (const OverlayLine& line : set.lines) {
    // A linear search keeps the order first met. Units are compared as stored, not by the symbol
    // shown in the legend.
    if (std::find(units.begin(), units.end(), line.series.unit) == units.end()) {
      units.push_back(line.series.unit);
    }
  }
  return units;
}

std::string LegendName(const LoggerFacts& logger) {
  return IsBlank(logger.name) ? SerialName(logger.serial_number) : logger.name;
}

Result<OverlaySet> LoggersOverlay(ArchiveQueries& archive, std::span<const LoggerFacts> loggers) {
  OverlaySet set;
  // Counts the loggers asked for, not the lines: one logger with two units and an offset reads "1
  // logger overlaid" but gives four lines.
  set.title = Counted(loggers.size(), "logger", "loggers");
  // One logger's records at a time: only the readings of the others are kept meanwhile.
  for (const LoggerFacts& logger : loggers) {
    const Result<RecordSet> history = LoggerHistorySet(archive, logger.serial_number);
    if (!history.ok()) return Result<OverlaySet>::Failed(history.error());
    AddLines(set, SourceOf(logger), history.value().records);
  }
  return set;
}

Result<OverlaySet> ReadoutsOverlay(ArchiveQueries& archive, LoggerRegistry* registry,
                                   std::span<const ReadoutSummary> readouts) {
  const Result<SourcesBySerial> sources = LineSources(registry);
  if (!sources.ok()) return Result<OverlaySet>::Failed(sources.error());
  OverlaySet set;
  set.title = Counted(readouts.size(), "read-out", "read-outs");
  for (const ReadoutSummary& readout : readouts) {
    // A span over this one read-out, so that its records become lines of their own instead of
    // merging with those of the other read-outs.
    const Result<RecordSet> records = RecordsOfReadouts(archive, std::span(&readout, 1));
    if (!records.ok()) return Result<OverlaySet>::Failed(records.error());
    LineSource source = SourceIn(sources.value(), readout.serial_number);
    // Only this copy of the source is renamed, so a second read-out of the same logger starts from
    // the plain name again. At most 16 characters of the start are kept; a shorter text stays
    // whole.
    source.name +=
        ", read-out " + std::to_string(readout.id) + ", " + StartedText(readout).substr(0, 16);
    AddLines(set, source, records.value().records);
  }
  return set;
}

Result<OverlaySet> ReadoutLoggersOverlay(ArchiveQueries& archive, LoggerRegistry* registry,
                                         std::span<const ReadoutSummary> readouts) {
  const Result<SourcesBySerial> sources = LineSources(registry);
  if (!sources.ok()) return Result<OverlaySet>::Failed(sources.error());
  std::vector<std::string> serial_numbers;
  for (const ReadoutSummary& readout : readouts) {
    // Read-outs from loggers 7, 3 and 7 give 7, 3: without this check logger 7's whole history
    // would be fetched and drawn twice.
    if (std::find(serial_numbers.begin(), serial_numbers.end(), readout.serial_number) ==
        serial_numbers.end()) {
      serial_numbers.push_back(readout.serial_number);
    }
  }
  OverlaySet set;
  set.title = Counted(serial_numbers.size(), "logger", "loggers");
  for (const std::string& serial_number : serial_numbers) {
    const Result<RecordSet> history = LoggerHistorySet(archive, serial_number);
    if (!history.ok()) return Result<OverlaySet>::Failed(history.error());
    AddLines(set, SourceIn(sources.value(), serial_number), history.value().records);
  }
  return set;
}

}  // namespace tempovik
