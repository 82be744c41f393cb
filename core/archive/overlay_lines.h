// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Several loggers, or several read-outs, on one chart: which records, in which unit, under
// which name. Gathered here, so that the chart only draws what it is given.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ports/archive_store.h"
#include "core/ports/logger_registry.h"
#include "core/ports/result.h"
#include "core/records/temperature_series.h"

namespace tempovik {

// One line of an overlay: the readings of one logger or read-out in one unit.
struct OverlayLine {
  // UTF-8, for the legend: the logger's name, or its serial number when it has none; a
  // read-out adds its number and start; a source with records in several units adds the unit.
  std::string name;
  UnitSeries series;
  // The stored readings with the logger's calibration offset added, drawn dashed beside
  // them; the stored records never change.
  bool corrected = false;
};

struct OverlaySet {
  std::string title;  // UTF-8, e.g. "3 loggers overlaid"
  // In the order chosen; each source's units in the order they first appear.
  std::vector<OverlayLine> lines;
  // Left out of every line, so that the window can say how many.
  std::int64_t without_timestamp = 0;
  std::int64_t without_temperature = 0;
};

// The units of the set's lines, each once, in the order first met: the chart gives each its
// own value axis.
std::vector<std::string> OverlayUnits(const OverlaySet& set);

// What a logger is called in a legend: its name, or its serial number when the name is empty
// or blank.
std::string LegendName(const LoggerFacts& logger);

// Each logger's whole history, each record once, as lines; a logger with a calibration
// also gets its corrected lines, named "<name>, corrected by <offset>".
Result<OverlaySet> LoggersOverlay(ArchiveQueries& archive, std::span<const LoggerFacts> loggers);

// Each read-out's records as lines named "<logger>, read-out <number>, <start>", the logger
// by its name in `registry` (when given and it has one), else by its serial number; with
// corrected lines as in LoggersOverlay.
Result<OverlaySet> ReadoutsOverlay(ArchiveQueries& archive, LoggerRegistry* registry,
                                   std::span<const ReadoutSummary> readouts);

// The whole history of each logger the read-outs come from, each logger once, in the order
// first met, named as in ReadoutsOverlay, with corrected lines as in LoggersOverlay.
Result<OverlaySet> ReadoutLoggersOverlay(ArchiveQueries& archive, LoggerRegistry* registry,
                                         std::span<const ReadoutSummary> readouts);

}  // namespace tempovik
