// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/dialogue/readout_data.h"
#include "core/ports/archive_store.h"

namespace tempovik {

// The records that a read-out's raw replies give when the dialogue reads them again, chunk
// by chunk as they came, and ends the read-out as it ended (`end`: none for one that never
// ended). The archived records must be exactly these.
std::vector<RecordRead> RecordsFromReplies(std::span<const RawReply> replies,
                                           std::optional<ReadoutEnd> end);
// The same records handed to `visit` one at a time as the dialogue gives them, none kept.
void ReplayRecords(std::span<const RawReply> replies, std::optional<ReadoutEnd> end,
                   const std::function<void(const RecordRead&)>& visit);

// How an archived record differs from the one its read-out's bytes give, e.g.
// `temperature "25.0" where the logger sent "21.5"`; none when they are the same.
std::optional<std::string> RecordDifference(const StoredRecord& archived,
                                            const RecordRead& from_bytes);

}  // namespace tempovik
