// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sql_audit_trail.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <array>
#include <string_view>

#include "core/archive/readout_seal.h"
#include "core/audit/audit_chain.h"
#include "qt/sha256.h"
#include "qt/shared_archive_setup.h"
#include "qt/sql_archive_transaction.h"

namespace tempovik {
namespace {

// The lock that lets one workstation at a time append to the trail: the one-key form of
// PostgreSQL's advisory locks, which never meets the two-key locks on read-outs.
constexpr char kLockTrail[] = "SELECT pg_advisory_xact_lock(?)";
// The entry with the highest sequence is the end of the chain. AppendLocked continues from it, so
// it must be read under the trail lock: two writers that read the same head would both take the
// same next sequence.
constexpr char kChainHead[] =
    "SELECT sequence, hash FROM audit_trail ORDER BY sequence DESC LIMIT 1";
// AppendLocked binds the ten values by position, so its list must keep this column order.
constexpr char kInsertEntry[] =
    "INSERT INTO audit_trail (sequence, at_utc_ms, os_user, host, program_version, "
    "serial_number, action, details, previous_hash, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// List adds its WHERE and ORDER BY to this text and reads the columns by position through
// EntryColumn.
constexpr char kEntryColumns[] =
    "SELECT sequence, at_utc_ms, os_user, host, program_version, serial_number, action, "
    "details, previous_hash, hash FROM audit_trail";
// Positions in the SELECT list of kEntryColumns, from kSequence = 0 to kHash = 9. Moving a column
// there without moving it here would fill fields from the wrong column.
enum EntryColumn {
  kSequence,
  kAtUtc,
  kUser,
  kHost,
  kProgramVersion,
  kSerial,
  kAction,
  kDetails,
  kPreviousHash,
  kHash,
};
// Gives the serial number, the start and the count of withdrawals, in that order. The LEFT JOIN
// keeps a read-out that has no logger row, so an empty result means that the read-out itself is
// absent.
constexpr char kReadoutToWithdraw[] =
    "SELECT l.serial_number, r.started_local, "
    "(SELECT COUNT(*) FROM readout_withdrawals w WHERE w.readout_id = r.id) "
    "FROM readouts r LEFT JOIN loggers l ON l.id = r.logger_id WHERE r.id = ?";
constexpr char kSealOfReadout[] = "SELECT seal FROM readout_seals WHERE readout_id = ?";
// audit_sequence ties the withdrawal to its audit entry, which therefore has to be written first.
constexpr char kInsertWithdrawal[] =
    "INSERT INTO readout_withdrawals (readout_id, withdrawn_utc_ms, os_user, host, reason, "
    "audit_sequence) VALUES (?, ?, ?, ?, ?, ?)";

// The size is passed along because a string_view need not end in a null character.
QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// The logger's bytes are Latin-1, as everywhere in the archive.
QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
// The cast picks qlonglong, an integer type QVariant has a constructor for. std::int64_t may be
// long, which would be ambiguous there.
QVariant Number(std::int64_t value) { return QVariant::fromValue(static_cast<qlonglong>(value)); }

// An application that sets no version is recorded as "unknown" instead of with an empty field.
std::string ProgramVersion() {
  const QString version = QCoreApplication::applicationVersion();
  return version.isEmpty() ? std::string("unknown") : version.toStdString();
}

}  // namespace

std::string OperatingSystemUser() {
  // The account, not $USER, which anyone may set.
  const uid_t uid = ::geteuid();
  // The result points to storage that a later getpwuid call may overwrite. It isn't freed here,
  // and the name is copied into the returned string.
  const passwd* entry = ::getpwuid(uid);
  if (entry != nullptr && entry->pw_name != nullptr) return entry->pw_name;
  // An account without a passwd entry is still told apart by its number: uid 1234 gives "uid
  // 1234".
  return "uid " + std::to_string(uid);
}

// Hashes the file in pieces of 64 KiB, so memory use doesn't grow with the file. A failure to open
// or read gives the path and Qt's error text, never the digest of a part.
Result<std::string> FileSha256Hex(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return Result<std::string>::Failed(path.toStdString() + ": " +
                                       file.errorString().toStdString());
  }
  Sha256 hash;
  std::array<char, std::size_t{64} * 1024> piece{};
  for (;;) {
    const qint64 read = file.read(piece.data(), static_cast<qint64>(piece.size()));
    if (read < 0) {
      return Result<std::string>::Failed(path.toStdString() + ": " +
                                         file.errorString().toStdString());
    }
    // Zero is the end of the file, a negative count an error. A piece may come back short, so only
    // the bytes actually read are hashed.
    if (read == 0) break;
    hash.Add(std::string_view(piece.data(), static_cast<std::size_t>(read)));
  }
  return hash.HexDigest();
}

SqlAuditTrail::SqlAuditTrail(SqlArchive& archive) : archive_(archive) {}

// AppendLocked hashes new entries with this and VerifyChain hands the same function to the check,
// so writing and checking can't drift apart.
std::string SqlAuditTrail::Sha256Hex(std::string_view bytes) { return Sha256::HexOf(bytes); }

// Must be called within a transaction: PostgreSQL holds this lock until the transaction ends, and
// there is no unlock call. For SQLite nothing is left to do, as BEGIN IMMEDIATE already keeps
// other writers out.
bool SqlAuditTrail::LockTrail() {
  if (archive_.dialect_ != SqlDialect::Postgres) return true;
  // The archive's lock space fills the upper 32 bits and 1 the lower. A space of 5, for instance,
  // would give 5 * 4294967296 + 1 = 21474836481.
  constexpr std::int64_t kTrailKey = (std::int64_t{SqlArchive::kAdvisoryLockSpace} << 32) | 1;
  return archive_.Exec(kLockTrail, {Number(kTrailKey)});
}

// Adds one entry to the end of the chain and returns its sequence. The caller must have begun a
// transaction and called LockTrail, and must commit afterwards; until then the entry can still be
// rolled back.
Result<std::int64_t> SqlAuditTrail::AppendLocked(const AuditNote& note) {
  using Appended = Result<std::int64_t>;
  AuditEntry entry;
  QSqlQuery* head = archive_.Run(kChainHead, {});
  if (head == nullptr) return Appended::Failed(archive_.Failure());
  // If the last entry is 41, the new one becomes 42 and carries the hash of 41. An empty trail
  // starts at 1, with previous_hash left at its default.
  if (head->next()) {
    entry.sequence = head->value(0).toLongLong() + 1;
    entry.previous_hash = head->value(1).toString().toStdString();
  } else {
    entry.sequence = 1;
  }
  // Both values are copied by now, so the SELECT can be ended before the INSERT runs on the same
  // connection.
  head->finish();
  entry.at_utc_ms = QDateTime::currentMSecsSinceEpoch();
  entry.user = OperatingSystemUser();
  entry.host = QSysInfo::machineHostName().toStdString();
  entry.program_version = ProgramVersion();
  entry.serial_number = note.serial_number;
  entry.action = note.action;
  entry.details = note.details;
  // The hash comes after the other fields because it is taken over the entry's canonical form.
  // Changing a field between here and the INSERT could store an entry that no longer matches its
  // hash.
  entry.hash = Sha256Hex(AuditCanonicalForm(entry));
  // The serial number is hashed as the logger's bytes and kept as Latin-1 text, as the
  // archive keeps it everywhere.
  if (!archive_.Exec(kInsertEntry,
                     {Number(entry.sequence), Number(entry.at_utc_ms), Utf8(entry.user),
                      Utf8(entry.host), Utf8(entry.program_version), Latin1(entry.serial_number),
                      Utf8(AuditActionKey(entry.action)), Utf8(entry.details),
                      Utf8(entry.previous_hash), Utf8(entry.hash)})) {
    return Appended::Failed(archive_.Failure());
  }
  return entry.sequence;
}

// Writes a single entry in a transaction of its own. A caller that already has one open uses
// AppendWithinTransaction instead.
Result<Done> SqlAuditTrail::Append(const AuditNote& note) {
  if (archive_.access_ != SqlArchive::Access::ReadWrite) {
    return Result<Done>::Failed(archive_.OpenedForReading());
  }
  // Reconnecting has to come before the transaction begins, since an open transaction doesn't
  // outlive its connection.
  if (!archive_.Reconnected()) return Result<Done>::Failed(archive_.Failure());
  SqlArchive::Transaction transaction(archive_);
  // From here on each early return leaves the transaction uncommitted, and its destructor rolls it
  // back.
  if (!transaction.Begun() || !LockTrail()) return Result<Done>::Failed(archive_.Failure());
  const Result<std::int64_t> appended = AppendLocked(note);
  if (!appended.ok()) return Result<Done>::Failed(appended.error());
  if (!transaction.Commit()) return Result<Done>::Failed(archive_.Failure());
  return Done{};
}

// Returns the entries that meet all the conditions set in the filter, in order of sequence. A
// filter with nothing set gives the whole trail, which VerifyChain relies on.
Result<std::vector<AuditEntry>> SqlAuditTrail::List(const AuditFilter& filter) {
  using Entries = Result<std::vector<AuditEntry>>;
  if (!archive_.Reconnected()) return Entries::Failed(archive_.Failure());
  // An archive from before the trail, read as it is, has no entry yet.
  if (archive_.schema_version_ < kAuditTrailSchemaVersion) return std::vector<AuditEntry>{};
  QString sql = QString::fromLatin1(kEntryColumns);
  // Conditions and values grow in step, so the nth question mark gets the nth value. A filter with
  // a serial number and a start gives "WHERE serial_number = ? AND at_utc_ms >= ?", bound at 0 and
  // 1.
  QStringList conditions;
  QVariantList values;
  if (!filter.serial_number.empty()) {
    conditions << QStringLiteral("serial_number = ?");
    values << Latin1(filter.serial_number);
  }
  if (filter.action) {
    conditions << QStringLiteral("action = ?");
    values << Utf8(AuditActionKey(*filter.action));
  }
  if (filter.from_utc_ms) {
    conditions << QStringLiteral("at_utc_ms >= ?");
    values << Number(*filter.from_utc_ms);
  }
  // The end is exclusive: from 1000 until 2000 takes an entry at 1999 but not one at 2000, so
  // adjoining periods share no entry.
  if (filter.until_utc_ms) {
    conditions << QStringLiteral("at_utc_ms < ?");
    values << Number(*filter.until_utc_ms);
  }
  if (!conditions.isEmpty()) sql += QStringLiteral(" WHERE ") + conditions.join(" AND ");
  sql += QStringLiteral(" ORDER BY sequence");

  QSqlQuery query(archive_.database_);
  // Rows are read once from first to last, so the driver needn't keep them for going back. Qt
  // wants this set before the query is prepared.
  query.setForwardOnly(true);
  if (!query.prepare(sql)) {
    archive_.error_ = query.lastError();
    return Entries::Failed(archive_.Failure());
  }
  for (int at = 0; at < values.size(); ++at) query.bindValue(at, values[at]);
  if (!query.exec()) {
    archive_.error_ = query.lastError();
    return Entries::Failed(archive_.Failure());
  }
  std::vector<AuditEntry> entries;
  while (query.next()) {
    AuditEntry entry;
    entry.sequence = query.value(kSequence).toLongLong();
    entry.at_utc_ms = query.value(kAtUtc).toLongLong();
    entry.user = query.value(kUser).toString().toStdString();
    entry.host = query.value(kHost).toString().toStdString();
    entry.program_version = query.value(kProgramVersion).toString().toStdString();
    // Reverses the Latin1 conversion of AppendLocked, so that the entry holds the logger's bytes
    // again, as they were hashed.
    entry.serial_number = query.value(kSerial).toString().toLatin1().toStdString();
    const std::string key = query.value(kAction).toString().toStdString();
    const std::optional<AuditAction> action = AuditActionFromKey(key);
    // An unknown action fails the whole listing. Leaving the entry out would hide it and look like
    // a gap in the chain.
    if (!action) {
      return Entries::Failed(archive_.Failure(
          QStringLiteral("audit entry %1 names an action unknown to this tempovik: %2")
              .arg(entry.sequence)
              .arg(Utf8(key))));
    }
    entry.action = *action;
    entry.details = query.value(kDetails).toString().toStdString();
    entry.previous_hash = query.value(kPreviousHash).toString().toStdString();
    entry.hash = query.value(kHash).toString().toStdString();
    entries.push_back(std::move(entry));
  }
  // next() returns false at the end and on an error alike. Without this check a listing cut short
  // would pass for a complete one.
  if (query.lastError().isValid()) {
    archive_.error_ = query.lastError();
    return Entries::Failed(archive_.Failure());
  }
  return entries;
}

// Reads the trail unfiltered, because each entry is linked to the one before it. Breaks are
// returned as a value; the result is a failure only if the trail couldn't be read.
Result<std::vector<AuditChainBreak>> SqlAuditTrail::VerifyChain() {
  using Breaks = Result<std::vector<AuditChainBreak>>;
  auto entries = List({});
  if (!entries.ok()) return Breaks::Failed(entries.error());
  return FindAuditChainBreaks(entries.value(), &SqlAuditTrail::Sha256Hex);
}

Result<Done> SqlAuditTrail::Withdraw(ReadoutId readout, const std::string& reason) {
  // The reason is judged before the database is touched.
  if (auto refused = ReasonRefusal(reason)) return Result<Done>::Failed(*refused);
  if (archive_.access_ != SqlArchive::Access::ReadWrite) {
    return Result<Done>::Failed(archive_.OpenedForReading());
  }
  if (!archive_.Reconnected()) return Result<Done>::Failed(archive_.Failure());
  const auto in_progress = archive_.ReadoutsInProgress();
  if (!in_progress.ok()) return Result<Done>::Failed(in_progress.error());
  if (in_progress.value().count(readout) > 0) {
    return Result<Done>::Failed(
        archive_.Failure(QStringLiteral("read-out %1 is still being read").arg(readout)));
  }

  const Result<bool> on_server = SharedArchiveSetup::HasServerFunctions(archive_);
  if (!on_server.ok()) return Result<Done>::Failed(on_server.error());
  // Branches off before a transaction is opened here, as WithdrawOnServer begins its own.
  if (on_server.value()) return WithdrawOnServer(readout, reason);

  SqlArchive::Transaction transaction(archive_);
  // The look-up below runs under the lock, so no other workstation that takes it can withdraw the
  // same read-out between the check and the INSERT.
  if (!transaction.Begun() || !LockTrail()) return Result<Done>::Failed(archive_.Failure());
  QSqlQuery* found = archive_.Run(kReadoutToWithdraw, {Number(readout)});
  if (found == nullptr) return Result<Done>::Failed(archive_.Failure());
  if (!found->next()) {
    found->finish();
    return Result<Done>::Failed(
        archive_.Failure(QStringLiteral("read-out %1 is not in the archive").arg(readout)));
  }
  const std::string serial_number = found->value(0).toString().toLatin1().toStdString();
  const std::string started = found->value(1).toString().toStdString();
  const bool withdrawn_before = found->value(2).toInt() > 0;
  found->finish();
  if (withdrawn_before) {
    return Result<Done>::Failed(
        archive_.Failure(QStringLiteral("read-out %1 is withdrawn already").arg(readout)));
  }
  // The entry goes first because the withdrawal stores its sequence: if this returns 42,
  // audit_sequence is 42.
  const Result<std::int64_t> entry = AppendLocked(AuditNote{
      .action = AuditAction::ReadoutWithdrawn,
      .serial_number = serial_number,
      .details = "read-out " + std::to_string(readout) + " of " + started + "; reason: " + reason});
  if (!entry.ok()) return Result<Done>::Failed(entry.error());
  // The commit is tried only if the INSERT succeeded. If either fails, the rollback takes the
  // audit entry back too.
  if (!archive_.Exec(kInsertWithdrawal, {Number(readout), QDateTime::currentMSecsSinceEpoch(),
                                         Utf8(OperatingSystemUser()), QSysInfo::machineHostName(),
                                         Utf8(reason), Number(entry.value())}) ||
      !transaction.Commit()) {
    return Result<Done>::Failed(archive_.Failure());
  }
  return Done{};
}

// Follows the steps of Withdraw, but ignores the count of withdrawals: a read-out that was
// withdrawn can still be purged.
Result<PurgedReadout> SqlAuditTrail::Purge(ReadoutId readout, const std::string& reason) {
  using Purged = Result<PurgedReadout>;
  if (auto refused = ReasonRefusal(reason)) return Purged::Failed(*refused);
  if (archive_.access_ != SqlArchive::Access::ReadWrite) {
    return Purged::Failed(archive_.OpenedForReading());
  }
  if (!archive_.Reconnected()) return Purged::Failed(archive_.Failure());
  const auto in_progress = archive_.ReadoutsInProgress();
  if (!in_progress.ok()) return Purged::Failed(in_progress.error());
  if (in_progress.value().count(readout) > 0) {
    return Purged::Failed(
        archive_.Failure(QStringLiteral("read-out %1 is still being read").arg(readout)));
  }

  const Result<bool> on_server = SharedArchiveSetup::HasServerFunctions(archive_);
  if (!on_server.ok()) return Purged::Failed(on_server.error());
  if (on_server.value()) return PurgeOnServer(readout, reason);

  SqlArchive::Transaction transaction(archive_);
  if (!transaction.Begun() || !LockTrail()) return Purged::Failed(archive_.Failure());
  QSqlQuery* found = archive_.Run(kReadoutToWithdraw, {Number(readout)});
  if (found == nullptr) return Purged::Failed(archive_.Failure());
  if (!found->next()) {
    found->finish();
    return Purged::Failed(
        archive_.Failure(QStringLiteral("read-out %1 is not in the archive").arg(readout)));
  }
  // Serial number and start are copied before the erasure, as the audit entry names them
  // afterwards.
  const std::string serial_number = found->value(0).toString().toLatin1().toStdString();
  const std::string started = found->value(1).toString().toStdString();
  found->finish();
  // Runs inside the transaction opened above and before the entry, whose details quote the seal
  // and the number of erased records returned here.
  Purged purged = archive_.Purge(readout, reason);
  if (!purged.ok()) return purged;
  const Result<std::int64_t> entry = AppendLocked(AuditNote{
      .action = AuditAction::ReadoutPurged,
      .serial_number = serial_number,
      .details = "read-out " + std::to_string(readout) + " of " + started + ", seal " +
                 purged.value().seal + ", " + std::to_string(purged.value().records_erased) +
                 " records erased; reason: " + reason});
  if (!entry.ok()) return Purged::Failed(entry.error());
  // Erasure and entry become permanent together; if the commit fails, the caller gets the failure
  // and not the purge result.
  if (!transaction.Commit()) return Purged::Failed(archive_.Failure());
  return purged;
}

// The server's function writes the withdrawal and its entry; see docs/archive.md.
Result<Done> SqlAuditTrail::WithdrawOnServer(ReadoutId readout, const std::string& reason) {
  SqlArchive::Transaction transaction(archive_);
  // The steps run in order and stop at the first that fails, so the commit is reached only after
  // the server's function has succeeded.
  if (!transaction.Begun() ||
      !archive_.Exec(SharedArchiveSetup::kWithdrawCall,
                     {Number(readout), Utf8(reason), Utf8(OperatingSystemUser()),
                      QSysInfo::machineHostName(), Utf8(ProgramVersion())}) ||
      !transaction.Commit()) {
    return Result<Done>::Failed(archive_.Failure());
  }
  return Done{};
}

// The seal is the program's to compute: a read-out that never ended is sealed here, in the
// transaction in which the server's function then erases it and writes its entry.
Result<PurgedReadout> SqlAuditTrail::PurgeOnServer(ReadoutId readout, const std::string& reason) {
  using Purged = Result<PurgedReadout>;
  SqlArchive::Transaction transaction(archive_);
  if (!transaction.Begun() || !LockTrail()) return Purged::Failed(archive_.Failure());
  // Only whether a row comes back matters here; the values aren't used.
  const auto exists = archive_.FirstValue(kReadoutToWithdraw, {Number(readout)});
  if (!exists.ok()) return Purged::Failed(exists.error());
  if (!exists.value()) {
    return Purged::Failed(
        archive_.Failure(QStringLiteral("read-out %1 is not in the archive").arg(readout)));
  }
  const auto sealed = archive_.FirstValue(kSealOfReadout, {Number(readout)});
  if (!sealed.ok()) return Purged::Failed(sealed.error());
  // A seal that exists is kept. One made here belongs to the open transaction, so it vanishes
  // again if the purge fails.
  if (!sealed.value()) {
    const Result<std::string> seal =
        archive_.SealReadout(readout, SealKind::AtPurge, QDateTime::currentMSecsSinceEpoch());
    if (!seal.ok()) return Purged::Failed(seal.error());
  }
  // User and host are fetched once, so the result names the same ones that were passed to the
  // server's function.
  const std::string user = OperatingSystemUser();
  const QString host = QSysInfo::machineHostName();
  QSqlQuery* purge =
      archive_.Run(SharedArchiveSetup::kPurgeCall,
                   {Number(readout), Utf8(reason), Utf8(user), host, Utf8(ProgramVersion())});
  if (purge == nullptr) return Purged::Failed(archive_.Failure());
  // The function must answer with a row. Without one the query's error is kept for Failure() and
  // the transaction is rolled back.
  if (!purge->next()) {
    archive_.error_ = purge->lastError();
    return Purged::Failed(archive_.Failure());
  }
  // The function's row holds the seal, the number of erased records and the time, in that order.
  // The time is taken from there and not from this workstation's clock.
  PurgedReadout purged{.readout = readout,
                       .seal = purge->value(0).toString().toStdString(),
                       .purged_by = user,
                       .workstation = host.toStdString(),
                       .at_utc_ms = purge->value(2).toLongLong(),
                       .reason = reason,
                       .records_erased = purge->value(1).toLongLong()};
  purge->finish();
  if (!transaction.Commit()) return Purged::Failed(archive_.Failure());
  return purged;
}

// For a caller that has begun a transaction and will commit it, so that its own change and the
// entry stand or fall together. Access and connection aren't checked here, as Append does. On
// PostgreSQL the trail stays locked until that caller's transaction ends, so other workstations
// wait that long to append.
Result<Done> SqlAuditTrail::AppendWithinTransaction(const AuditNote& note) {
  if (!LockTrail()) return Result<Done>::Failed(archive_.Failure());
  const Result<std::int64_t> appended = AppendLocked(note);
  if (!appended.ok()) return Result<Done>::Failed(appended.error());
  return Done{};
}

}  // namespace tempovik
