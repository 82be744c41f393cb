// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/archive/archive_settings.h"
#include "core/ports/archive_evidence.h"
#include "core/ports/archive_store.h"
#include "core/ports/readout_warning_ports.h"
#include "qt/archive_schema.h"

namespace tempovik {

class RecordRowReader;

// The archive on Qt SQL: an SQLite file on this computer, or a PostgreSQL database that
// several workstations share. Every write is its own transaction, durable when it returns
// (SQLite in WAL mode with synchronous=FULL), and outside values only ever go in as bound
// values. Use it from the thread that opened it.
//
// A read-out whose end was never written lists as interrupted, unless it is still being
// written: by this object, or on PostgreSQL by any workstation, which holds an advisory
// lock on the read-out for as long as its connection lives.
class SqlArchive : public ArchiveWriter,
                   public ArchiveQueries,
                   public ArchiveEvidence,
                   public WarningStore {
 public:
  // Opens the archive and makes what is missing: the SQLite file and its folder, the
  // tables. A file that is damaged, not an archive, or of a newer schema is refused and left
  // exactly as it is. The error names the archive and the reason.
  static Result<std::unique_ptr<SqlArchive>> Open(const ArchiveSettings& settings);

  // Opens the archive for reading only: nothing is made, set up or written, and neither the
  // SQLite file nor its folder needs to be writable. An SQLite file that does not exist yet
  // reads as an empty archive; writing to this object fails, naming the archive.
  static Result<std::unique_ptr<SqlArchive>> OpenForReading(const ArchiveSettings& settings);

  // $XDG_DATA_HOME/tempovik/archive.sqlite, by default ~/.local/share/tempovik/.
  static std::string DefaultFile();

  // Hands the archive to `thread`, called from the thread that has it: a Qt SQL connection
  // belongs to one thread at a time. (Qt 6.8 does the same as QSqlDatabase::moveToThread.)
  void MoveToThread(QThread* thread);

  ~SqlArchive() override;
  SqlArchive(const SqlArchive&) = delete;
  SqlArchive& operator=(const SqlArchive&) = delete;

  Result<ReadoutId> BeginReadout(const ReadoutStart& start) override;
  Result<Done> NoteSerialNumber(ReadoutId readout, std::string_view serial_number) override;
  Result<Done> NoteLoggerClock(ReadoutId readout, const LoggerClockReading& clock,
                               std::optional<std::int64_t> difference_seconds) override;
  Result<Done> NoteReply(ReadoutId readout, const RawReply& reply) override;
  Result<bool> AddRecord(ReadoutId readout, const RecordRead& record,
                         std::int64_t at_utc_ms) override;
  Result<Done> EndReadout(ReadoutId readout, ReadoutEnd how, std::int64_t at_utc_ms) override;
  Result<Done> NoteVersion(ReadoutId readout, std::string_view version,
                           std::string_view memory_size) override;
  Result<Done> NoteSetsAndStations(ReadoutId readout, std::string_view shown, std::int32_t sets,
                                   std::int32_t stations, bool alphabetic_sets) override;

  Result<std::vector<ReadoutSummary>> ListReadouts(const ReadoutFilter& filter) override;
  Result<Done> VisitRecordsOf(std::span<const ReadoutId> readouts,
                              const RecordVisitor& visit) override;
  Result<Done> VisitLoggerHistory(std::string_view serial_number,
                                  const RecordVisitor& visit) override;
  Result<std::optional<ReadoutSummary>> LastReadoutOf(std::string_view serial_number) override;

  Result<EvidenceCheck> CheckEvidence() override;
  Result<ReadoutEvidence> CheckReadout(ReadoutId readout) override;

  // What opening did to an archive of an older version, so that the caller can say so in
  // the audit trail; none when it was new or already current.
  struct Upgrade {
    int from_version = 0;
    int to_version = 0;
    std::int64_t readouts_sealed = 0;  // read-outs from before, sealed "at upgrade"
  };
  const std::optional<Upgrade>& Upgraded() const { return upgrade_; }

  Result<Done> AddReadoutWarnings(ReadoutId readout,
                                  std::span<const ReadoutWarning> warnings) override;
  // The warnings kept with the read-out, in the order found.
  Result<std::vector<ReadoutWarning>> WarningsOf(ReadoutId readout);
  // For the archive's other adapters, which share its connection (SqlLoggerRegistry).
  // The connection, open and ready for statements; the error names the archive.
  Result<QSqlDatabase> SharedConnection();
  SqlDialect Dialect() const { return dialect_; }
  // Why nothing may be written through this object; none when it may.
  std::optional<std::string> WriteRefusal() const;
  // "<archive>: <reason>" for a statement of theirs that failed.
  std::string FailureOf(const QSqlError& error);

 private:
  // A read-out's rows as its seal covers them (qt/sql_archive_evidence.cpp).
  struct SealedContent;
  // The audit trail works on the archive's connection and inside its transactions.
  friend class SqlAuditTrail;
  // The shared archive's server functions take the same locks as the program.
  friend class SharedArchiveSetup;
  // So do the alarms' acknowledgements, with their audit entries.
  friend class SqlAlarmAcknowledgements;
  class Transaction;

  // The first key of the advisory locks this program takes on PostgreSQL; the second is a
  // read-out's id, 0 for the lock that lets one workstation at a time migrate the schema,
  // or the audit trail's own.
  static constexpr int kAdvisoryLockSpace = 0x54766B61;

  enum class Access {
    ReadWrite,
    ReadOnly,       // a file or server as it is
    EmptyInMemory,  // an SQLite file that does not exist yet, read as empty
  };

  SqlArchive(ArchiveSettings settings, SqlDialect dialect, Access access,
             const QSqlDatabase& database);
  static Result<std::unique_ptr<SqlArchive>> OpenWith(const ArchiveSettings& settings,
                                                      Access access);
  // The connection's name for SQLite: the file, or for reading only a URI that keeps SQLite
  // from making or changing any file. An error when the file cannot be read that way.
  Result<QString> SqliteDatabaseName() const;
  // The failure of any write to an archive opened for reading only.
  std::string OpenedForReading() const;

  // Checks an existing SQLite file before anything is written to it.
  std::optional<std::string> RefuseDamagedFile();
  // Session settings: WAL and full sync for SQLite, the lock time-out for PostgreSQL.
  bool PrepareConnection();
  std::optional<std::string> Migrate();
  // 0 for an archive with no tables yet; none, with the reason in `error_`, on failure.
  std::optional<int> SchemaVersion();
  // Opens the connection again after the server dropped it.
  bool Reconnected();
  // Replaces a connection the server dropped, without a word from its statements.
  void ForgetLostConnection();

  // Runs `sql`, prepared once per connection, with `values` bound in order; null on failure,
  // with the reason in `error_`. Read its rows, then `finish()` it.
  QSqlQuery* Run(const char* sql, std::initializer_list<QVariant> values);
  // Runs `sql` and keeps no result; false on failure.
  bool Exec(const char* sql, std::initializer_list<QVariant> values);
  // Runs `sql` and gives the first column of its first row: none when there is no row,
  // an error when it failed.
  Result<std::optional<QVariant>> FirstValue(const char* sql,
                                             std::initializer_list<QVariant> values);
  // Runs a statement that cannot be prepared (transactions, settings); false on failure.
  bool ExecDirect(const QString& sql);
  // An UPDATE of one read-out's row; fails when the read-out is gone.
  Result<Done> UpdateReadout(const char* sql, ReadoutId readout,
                             std::initializer_list<QVariant> values);
  Result<Done> KeepSerialNumber(ReadoutId readout, std::string_view serial_number);
  Result<Done> KeepLoggerClock(ReadoutId readout, const LoggerClockReading& clock,
                               std::optional<std::int64_t> difference_seconds);
  Result<bool> KeepRecord(ReadoutId readout, const RecordRead& record, std::int64_t at_utc_ms);
  // A read-out is being written from its begin to its end, its first failed write or the
  // next begin.
  void StopWriting(ReadoutId readout);
  template <typename T>
  Result<T> StoppedOnFailure(ReadoutId readout, Result<T> result);
  Result<std::vector<ReadoutSummary>> ReadSummaries(QSqlQuery& query,
                                                    const std::set<ReadoutId>& in_progress);
  Result<std::set<ReadoutId>> ReadoutsInProgress();

  // ---- Evidence (qt/sql_archive_evidence.cpp) ----
  // Writes the replies noted since the last write, inside the caller's transaction.
  bool KeepPendingReplies(ReadoutId readout);
  // Seals the read-out at the chain's head, inside the caller's transaction; the seal.
  Result<std::string> SealReadout(ReadoutId readout, SealKind kind, std::int64_t at_utc_ms);
  // Seals every read-out of a version-1 archive, oldest first, in the migration's
  // transaction.
  Result<std::int64_t> SealReadoutsFromBefore();
  // Reads read-out `readout` into `content`, reusing its room; false when the read-out's
  // row is gone.
  Result<bool> ReadSealedContent(ReadoutId readout, SealedContent& content);
  // The same rows of an SQLite file read through SQLite's own interface, without a QVariant
  // per value: what verify spends most of its time on.
  class SqliteSealedReader;
  static std::string SealOf(std::string_view previous_seal, const SealedContent& content);
  // Compares one sealed read-out with its seal and its bytes: what is wrong, if anything.
  // It touches nothing of the archive, so that verify's workers run it at once.
  static std::vector<EvidenceFinding> CheckSealed(ReadoutId readout, const SealedContent& content,
                                                  std::string_view previous_seal,
                                                  std::string_view seal, SealKind kind);
  // Erases the read-out's rows and the records no other read-out read, keeping its seal and
  // a tombstone, within the caller's transaction: SqlAuditTrail::Purge, which writes the
  // audit entry in the same transaction, is the only way in.
  Result<PurgedReadout> Purge(ReadoutId readout, std::string_view reason);
  // Hands each row of `sql`, run with `values`, to `visit` as a record; false when the
  // reading failed, with the reason in `error_`. Stops early, and succeeds, when `visit`
  // says so. Read through `rows` when given.
  bool VisitRecordRows(RecordRowReader* rows, const char* sql,
                       std::initializer_list<QVariant> values, const RecordVisitor& visit);
  // A reader of record rows through the database's own client interface (SQLite's, or
  // libpq on the archive's connection); null when there is none, for an SQLite file not
  // made yet. The error names the archive.
  Result<std::unique_ptr<RecordRowReader>> OpenRowReader();

  // "the archive file <path>", or the server's database, for messages about opening.
  std::string Described() const;
  // "<archive>: <reason>", from `error_`.
  std::string Failure() const;
  std::string Failure(const QString& reason) const;

  ArchiveSettings settings_;
  SqlDialect dialect_;
  Access access_;
  QSqlDatabase database_;
  std::map<const char*, QSqlQuery> statements_;
  QSqlError error_;
  // The read-out this object is writing, if any; on PostgreSQL its lock is held meanwhile.
  std::optional<ReadoutId> writing_;
  // Its logger, once the serial number is known, and the number of records it holds.
  std::optional<std::int64_t> writing_logger_;
  int writing_records_ = 0;
  // Replies received since the read-out's last write, and how many it holds already.
  std::vector<RawReply> pending_replies_;
  int writing_replies_ = 0;
  std::optional<Upgrade> upgrade_;
  // The schema of an archive read as it is may be older than the one this program writes.
  int schema_version_ = kArchiveSchemaVersion;
};

}  // namespace tempovik
