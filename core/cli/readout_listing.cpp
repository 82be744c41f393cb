// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/readout_listing.h"

#include "core/archive/archive_browsing.h"
#include "core/cli/console_text.h"
#include "core/dialogue/date_time.h"

namespace tempovik {
namespace {

// Builds one TAB-separated row from a read-out's summary. The serial number passes through this
// escaping, chosen by where the list goes, so that its bytes cannot break the row.
std::string Field(std::string_view latin1, ListingOutput output) {
  return EscapedText(
      latin1, TextEncoding::Latin1,
      output == ListingOutput::Terminal ? Escaping::ControlCharacters : Escaping::TabAndLineBreaks);
}

}  // namespace

// The order of the fields must match kReadoutListHeader.
std::string ReadoutListLine(const ReadoutSummary& readout, ListingOutput output) {
  std::string line = std::to_string(readout.id);
  line.append("\t").append(Field(readout.serial_number, output));
  line.append("\t").append(ToIsoSeconds(readout.started.local));
  line.append("\t").append(std::to_string(readout.records));
  line.append("\t").append(std::to_string(readout.new_records));
  // The TAB is written even when the difference is unknown, which keeps the state in the seventh
  // column.
  line.append("\t");
  if (readout.clock_difference_seconds) {
    line.append(std::to_string(*readout.clock_difference_seconds));
  }
  line.append("\t").append(StateName(readout.state));
  return line;
}

}  // namespace tempovik
