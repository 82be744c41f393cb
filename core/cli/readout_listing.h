// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/ports/archive_store.h"

namespace tempovik {

// The first line of the command line's list of archived read-outs.
inline constexpr std::string_view kReadoutListHeader =
    "id\tserial-number\tstarted\trecords\tnew-records\tclock-difference-s\tstate";

// Where the list goes: a terminal obeys control characters, a file or pipe does not.
enum class ListingOutput { Terminal, FileOrPipe };

// One read-out as the command line lists it, fields separated by TAB: id, serial number,
// start on the computer's local clock (ISO 8601), records, new records, clock difference in
// seconds (empty when unknown), state. The logger's bytes stay as they are, except that a
// field never holds a TAB, CR or LF, so that a line is a row of the same seven columns: they
// are written `\t`, `\r` and `\n`, with a backslash as `\\`, as PostgreSQL's COPY text
// format does. On a terminal every other control character is escaped too (`\x1b`).
std::string ReadoutListLine(const ReadoutSummary& readout, ListingOutput output);

}  // namespace tempovik
