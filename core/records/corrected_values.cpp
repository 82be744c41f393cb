// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/corrected_values.h"

#include <cstdio>

namespace tempovik {

// Applies a calibration's offset to a copy of a series and words the correction for readers,
// leaving the given series as it was.
UnitSeries CorrectedSeries(const UnitSeries& series, double offset) {
  UnitSeries corrected = series;
  for (Sample& sample : corrected.samples) sample.value += offset;
  return corrected;
}

std::string OffsetText(double offset) {
  char text[32];
  // Only the text is rounded to hundredths: an offset of 0.304 reads "+0.30", while
  // CorrectedSeries adds all of it.
  std::snprintf(text, sizeof text, "%+.2f", offset);
  return text;
}

std::string CorrectionStatement(const Calibration& calibration) {
  // An empty certificate number gets its own wording, so the sentence stays whole.
  const std::string certificate = calibration.certificate_number.empty()
                                      ? "the calibration certificate without a number"
                                      : "calibration certificate " + calibration.certificate_number;
  return "Corrected values add the offset " + OffsetText(calibration.offset) + " of " +
         certificate + " (calibrated " + ToIsoDate(calibration.calibrated) + ", due " +
         ToIsoDate(calibration.due) + "); the stored readings are unchanged.";
}

}  // namespace tempovik
