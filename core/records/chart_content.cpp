// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/chart_content.h"

namespace tempovik {

// Gathers what a chart needs from one record set; has_records looks at the records before the
// split, so it can be true with no reading to chart.
ChartContent ChartContentOf(const RecordSet& records) {
  return ChartContent{.title = records.title,
                      .serial_number = CommonSerialNumber(records.records),
                      .has_records = !records.records.empty(),
                      .file_stem = DefaultFileStem(records.records),
                      .split = SplitByUnit(records.records),
                      .calibration = records.calibration};
}

}  // namespace tempovik
