// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "core/records/archived_record.h"

namespace tempovik {

// A logger's whole history from the records of several of its read-outs, one copy of each
// record. Two records are the same record when the same logger gave the same timestamp,
// temperature text, unit and fourth field; the copy kept is the one of the earliest
// read-out. Records without a timestamp are never merged: nothing says two of them are the
// same reading.
//
// Ordered by timestamp, then by read-out, then as given; the records without a timestamp
// follow, by read-out and as given.
std::vector<ArchivedRecord> MergeReadouts(std::vector<ArchivedRecord> records);

}  // namespace tempovik
