// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A logger's whole history as its chart window shows it, read from the archive as readings
// in one pass: the same readings, statistics and verdicts as from its records, at a fraction
// of the cost of reading every record whole.

#include <string_view>

#include "core/ports/history_readings.h"
#include "core/ports/result.h"
#include "core/records/chart_content.h"

namespace tempovik {

// The title and the readings of the logger's history, split by unit as SplitByUnit splits
// its records: each unit's in time order, the units in the order they first appear, with the
// records left out counted. The file stem has the date of its latest read-out. No calibration:
// the caller knows the logger's.
Result<ChartContent> WholeHistoryChart(HistoryReadings& readings, std::string_view serial_number);

}  // namespace tempovik
