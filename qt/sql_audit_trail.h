// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

#include "core/ports/audit_trail.h"
#include "qt/sql_archive.h"

namespace tempovik {

// The audit trail and the withdrawals in the archive's own database, on the archive's
// connection. Entries are appended one writer at a time (SQLite: BEGIN IMMEDIATE;
// PostgreSQL: a transaction-scoped advisory lock), each hashed with SHA-256 over its
// canonical form and the hash of the entry before it; the database's triggers refuse to
// change or delete one. Logger bytes and details only ever go in as bound values.
class SqlAuditTrail : public AuditTrail, public ReadoutWithdrawal {
 public:
  // `archive` must outlive the trail.
  explicit SqlAuditTrail(SqlArchive& archive);

  Result<Done> Append(const AuditNote& note) override;
  Result<std::vector<AuditEntry>> List(const AuditFilter& filter) override;
  Result<std::vector<AuditChainBreak>> VerifyChain() override;

  Result<Done> Withdraw(ReadoutId readout, const std::string& reason) override;

  // Erases read-out `readout` for good, as SqlArchive's purge does, and writes its entry in
  // the same transaction: no purge without its entry.
  Result<PurgedReadout> Purge(ReadoutId readout, const std::string& reason);

  // Appends inside the transaction the archive holds, such as its upgrade's.
  Result<Done> AppendWithinTransaction(const AuditNote& note);

  // SHA-256 of the bytes, as 64 lower-case hex digits.
  static std::string Sha256Hex(std::string_view bytes);

 private:
  // Appends inside the transaction the caller holds, which must have taken the trail's
  // lock; gives the new entry's sequence number.
  Result<std::int64_t> AppendLocked(const AuditNote& note);
  // Takes the trail's lock inside the transaction (PostgreSQL; SQLite's BEGIN IMMEDIATE
  // holds the whole file already).
  bool LockTrail();
  // Withdraw and Purge through the functions of a shared archive (SharedArchiveSetup).
  Result<Done> WithdrawOnServer(ReadoutId readout, const std::string& reason);
  Result<PurgedReadout> PurgeOnServer(ReadoutId readout, const std::string& reason);

  SqlArchive& archive_;
};

// The operating system's name of the user running this program.
std::string OperatingSystemUser();

// SHA-256 of a file's bytes as 64 hex digits; none with the reason when it cannot be read.
Result<std::string> FileSha256Hex(const QString& path);

}  // namespace tempovik
