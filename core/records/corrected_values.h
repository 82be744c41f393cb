// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a calibration's offset makes of the stored readings. The stored records never
// change: the views give the corrected values beside them, named as corrected.

#include <string>

#include "core/ports/logger_registry.h"
#include "core/records/temperature_series.h"

namespace tempovik {

// The same readings with `offset` added to each.
UnitSeries CorrectedSeries(const UnitSeries& series, double offset);

// "+0.30" or "-0.25": the offset as the views name it, sign always shown.
std::string OffsetText(double offset);

// What the report and the chart say of the correction: "Corrected values add the offset
// -0.30 of calibration certificate CAL-7 (calibrated 2026-01-10, due 2027-01-10); the
// stored readings are unchanged."
std::string CorrectionStatement(const Calibration& calibration);

}  // namespace tempovik
