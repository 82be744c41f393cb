// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/records/merged_history.h"

#include <algorithm>
#include <tuple>

namespace tempovik {
namespace {

// Merging works on indices into the records, split into those with a valid timestamp and the rest.
// The timed ones are sorted by identity so that copies lie together, cut down to one copy each,
// then sorted again into time order. The rest are only put in read-out order. The records
// themselves move into the result last, since the comparisons read them up to then.
bool HasTimestamp(const ArchivedRecord& record) {
  return record.timestamp.has_value() && IsValid(*record.timestamp);
}

// A tuple of references into the record, so nothing is copied per comparison. The timestamp is
// dereferenced unchecked: call this only for records that passed HasTimestamp.
auto Identity(const ArchivedRecord& record) {
  return std::tie(*record.timestamp, record.serial_number, record.temperature_text, record.unit,
                  record.fourth_field);
}

}  // namespace

std::vector<ArchivedRecord> MergeReadouts(std::vector<ArchivedRecord> records) {
  // Indices, so that the records themselves move once, and ties keep the order given.
  std::vector<std::size_t> timed;
  std::vector<std::size_t> untimed;
  for (std::size_t i = 0; i < records.size(); ++i) {
    (HasTimestamp(records[i]) ? timed : untimed).push_back(i);
  }
  // std::sort is not stable; the index as second key is what keeps the given order within one
  // read-out.
  const auto by_readout = [&](std::size_t a, std::size_t b) {
    return std::tie(records[a].readout_utc_ms, a) < std::tie(records[b].readout_utc_ms, b);
  };

  // Copies of one record side by side, the earliest read-out's first; keep that one.
  std::sort(timed.begin(), timed.end(), [&](std::size_t a, std::size_t b) {
    const auto identity_a = Identity(records[a]);
    const auto identity_b = Identity(records[b]);
    if (identity_a != identity_b) return identity_a < identity_b;
    return by_readout(a, b);
  });
  timed.erase(std::unique(timed.begin(), timed.end(),
                          [&](std::size_t a, std::size_t b) {
                            return Identity(records[a]) == Identity(records[b]);
                          }),
              timed.end());

  std::sort(timed.begin(), timed.end(), [&](std::size_t a, std::size_t b) {
    if (*records[a].timestamp != *records[b].timestamp) {
      return *records[a].timestamp < *records[b].timestamp;
    }
    return by_readout(a, b);
  });
  std::sort(untimed.begin(), untimed.end(), by_readout);

  std::vector<ArchivedRecord> merged;
  merged.reserve(timed.size() + untimed.size());
  for (const std::vector<std::size_t>* order : {&timed, &untimed}) {
    for (const std::size_t i : *order) merged.push_back(std::move(records[i]));
  }
  return merged;
}

}  // namespace tempovik
