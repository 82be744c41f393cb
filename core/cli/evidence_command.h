// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/cli/command_line.h"
#include "core/cli/run_result.h"
#include "core/ports/archive_evidence.h"

namespace tempovik {

// `archive verify` and `archive purge ID --reason TEXT`.
struct EvidenceRequest {
  enum class Action { Verify, Purge };
  Action action = Action::Verify;
  ReadoutId readout = 0;  // purge: the read-out to erase
  std::string reason;     // purge: why, kept in its tombstone
  Verbosity verbosity = Verbosity::Normal;
};

// True when the command line is `archive verify` (without a file) or `archive purge ...`.
bool IsEvidenceCommand(const CommandLineValues& values);

std::variant<EvidenceRequest, UsageError> InterpretEvidenceCommand(const CommandLineValues& values);

// One line per finding ("read-out 12: content changed: record 3: ..."), then the summary.
std::vector<std::string> EvidenceReportLines(const EvidenceCheck& check);

// Done when every seal and the chain hold; ArchiveAltered when content changed or the chain
// is broken; ArchiveUnsealed when the rest holds but read-outs were never sealed.
RunEnd EvidenceRunEnd(const EvidenceCheck& check);

std::string PurgeReport(const PurgedReadout& purged);

}  // namespace tempovik
