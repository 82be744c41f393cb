// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audit/audit_chain.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tempovik {
namespace {

// Holds the audit trail's rules that need no database. The key table turns an action into its text
// and back, and the canonical form uses that text, so the keys are part of what each entry's hash
// covers. The chain check walks the entries in order, compares each with the one before it, and
// rebuilds its canonical form to hash it again. Changing a key or the layout of the form makes
// entries already written fail that check.
constexpr std::array<std::pair<AuditAction, std::string_view>, 14> kActionKeys = {{
    {AuditAction::ReadoutStarted, "readout-started"},
    {AuditAction::ReadoutCompleted, "readout-completed"},
    {AuditAction::ReadoutInterrupted, "readout-interrupted"},
    {AuditAction::ClockSet, "clock-set"},
    {AuditAction::MemoryCleared, "memory-cleared"},
    {AuditAction::MemoryRecovered, "memory-recovered"},
    {AuditAction::StationsChanged, "stations-changed"},
    {AuditAction::LimitsChanged, "limits-changed"},
    {AuditAction::ReadoutWithdrawn, "readout-withdrawn"},
    {AuditAction::ExportWritten, "export-written"},
    {AuditAction::ReportPrinted, "report-printed"},
    {AuditAction::ReadoutPurged, "readout-purged"},
    {AuditAction::ArchiveUpgraded, "archive-upgraded"},
    {AuditAction::AlarmAcknowledged, "alarm-acknowledged"},
}};

// Built at compile time from the table's first column and sized by it, so the list follows the
// table in content and order. Its static storage keeps the span that AllAuditActions hands out
// valid.
constexpr std::array<AuditAction, kActionKeys.size()> kAllActions = [] {
  std::array<AuditAction, kActionKeys.size()> actions{};
  for (std::size_t at = 0; at < kActionKeys.size(); ++at) actions[at] = kActionKeys[at].first;
  return actions;
}();

// The length counts bytes, not characters: "ana" as user gives "user=3:ana", and "Zoë" in UTF-8
// gives "user=4:Zoë". A line break inside the text is therefore covered by the count and does not
// end the field.
void AppendText(std::string& out, std::string_view name, std::string_view text) {
  out.append(name).append("=").append(std::to_string(text.size())).append(":");
  out.append(text).append("\n");
}

}  // namespace

// Gives an empty view for an action that the table does not list.
std::string_view AuditActionKey(AuditAction action) {
  for (const auto& [known, key] : kActionKeys) {
    if (known == action) return key;
  }
  return {};
}

std::optional<AuditAction> AuditActionFromKey(std::string_view key) {
  for (const auto& [action, known] : kActionKeys) {
    if (known == key) return action;
  }
  return std::nullopt;
}

std::span<const AuditAction> AllAuditActions() { return kAllActions; }

std::string AuditCanonicalForm(const AuditEntry& entry) {
  std::string form = "tempovik-audit-1\n";
  form.append("sequence=").append(std::to_string(entry.sequence)).append("\n");
  form.append("at_utc_ms=").append(std::to_string(entry.at_utc_ms)).append("\n");
  AppendText(form, "user", entry.user);
  AppendText(form, "host", entry.host);
  AppendText(form, "program_version", entry.program_version);
  AppendText(form, "serial_number", entry.serial_number);
  form.append("action=").append(AuditActionKey(entry.action)).append("\n");
  AppendText(form, "details", entry.details);
  form.append("previous_hash=").append(entry.previous_hash).append("\n");
  return form;
}

// Entries must come in ascending sequence, starting with the first. One entry can yield two
// breaks: one for its place in the chain and one for its content.
std::vector<AuditChainBreak> FindAuditChainBreaks(std::span<const AuditEntry> entries,
                                                  const Sha256Hex& sha256) {
  std::vector<AuditChainBreak> breaks;
  const AuditEntry* before = nullptr;
  for (const AuditEntry& entry : entries) {
    const std::int64_t expected_sequence = before == nullptr ? 1 : before->sequence + 1;
    const std::string_view expected_previous =
        before == nullptr ? std::string_view() : std::string_view(before->hash);
    // After entry 4, an entry 6 gives last_missing 5 and names one missing entry, while an entry 8
    // names 5 to 7. The link is not compared across a gap, since the hash it should name belongs
    // to a missing entry.
    if (entry.sequence != expected_sequence) {
      const std::int64_t last_missing = entry.sequence - 1;
      breaks.push_back(
          {entry.sequence, last_missing == expected_sequence
                               ? "entry " + std::to_string(last_missing) + " before it is missing"
                               : "entries " + std::to_string(expected_sequence) + " to " +
                                     std::to_string(last_missing) + " before it are missing"});
    } else if (entry.previous_hash != expected_previous) {
      breaks.push_back({entry.sequence, before == nullptr
                                            ? "the first entry names an entry before it"
                                            : "does not follow entry " +
                                                  std::to_string(before->sequence) +
                                                  ": an entry was replaced or put in between"});
    }
    // The stored hash, not the recomputed one, is what the next entry is compared with, so a
    // changed entry is reported here without also breaking the link after it.
    if (sha256(AuditCanonicalForm(entry)) != entry.hash) {
      breaks.push_back({entry.sequence, "was changed after it was written"});
    }
    // The next number is counted from this entry even after a break, so one gap is reported once
    // and not again for each later entry.
    before = &entry;
  }
  return breaks;
}

// Empty text counts as blank too, because all_of is true for an empty range.
std::optional<std::string> ReasonRefusal(std::string_view reason) {
  const bool blank = std::all_of(reason.begin(), reason.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  });
  if (blank) return std::string("A reason must be given: it stays in the audit trail.");
  return std::nullopt;
}

}  // namespace tempovik
