// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/dialogue/date_time.h"
#include "core/records/archived_record.h"

namespace tempovik::testing {

// "2004-03-21T14:05" as a timestamp; the text must be one.
inline LocalDateTime At(std::string_view iso) { return FromIso(iso).value(); }

// A record of logger 417 as a read-out gives it: 21.5 °C becomes the text "21.5".
inline ArchivedRecord Reading(std::string_view iso, double temperature, std::string unit = "C") {
  ArchivedRecord record;
  record.serial_number = "417";
  record.timestamp = At(iso);
  record.temperature = temperature;
  record.temperature_text = std::to_string(temperature);
  record.temperature_text.resize(record.temperature_text.find('.') + 2);
  record.unit = std::move(unit);
  return record;
}

}  // namespace tempovik::testing
