// SPDX-License-Identifier: GPL-3.0-or-later
// The archive as evidence: the raw replies kept, the seals and their chain, verify and purge.
// See docs/archive.md, "Evidence", for the canonical form a seal is made of.
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDateTime>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "core/archive/readout_keys.h"
#include "core/archive/readout_replay.h"
#include "qt/native_client.h"
#include "qt/sha256.h"
#include "qt/sql_archive.h"

namespace tempovik {

// A read-out's rows as its seal covers them, in the canonical order.
struct SqlArchive::SealedContent {
  std::vector<std::optional<std::string>> header;  // the values of kSealedHeader, in order
  // The seal does not read this: `header` already holds the same column as text. It is here for
  // CheckSealed, whose replay of the replies needs to know how the read-out ended.
  std::optional<ReadoutEnd> end;
  // In the order of their stored positions. The position itself is not kept, because SealOf
  // numbers the replies by their place in this vector, from 1.
  std::vector<RawReply> replies;
  struct Record {
    std::int64_t position = 0;
    std::int64_t is_new = 0;
    std::int64_t read_utc_ms = 0;
    // The text as stored, which is what the seal covers. `stored.record.timestamp` is parsed from
    // it for comparing records and does not enter the seal.
    std::optional<std::string> taken_at;
    StoredRecord stored;
  };
  std::vector<Record> records;
};

namespace {

// The second set of advisory locks: one workstation at a time adds to the chain of seals.
constexpr int kSealChainLock = 0x54766B62;

// The header as sealed: every column of the read-out fixed by its end. The version, memory
// size and sets that a complete read-out reads after its last record come after its seal.
constexpr std::array<const char*, 18> kSealedHeader = {
    "id",
    "serial_number",
    "started_by",
    "started_utc_ms",
    "started_local",
    "device_path",
    "workstation",
    "utc_offset_s",
    "time_zone",
    "program_version",
    "line_settings",
    "clock_shown",
    "logger_clock",
    "clock_read_local",
    "clock_read_utc_ms",
    "clock_difference_s",
    "ended_how",
    "ended_utc_ms",
};
// The columns must stand in the order of kSealedHeader, because both readers pair names and values
// by index alone. The LEFT JOIN keeps a read-out whose logger was never noted; an inner join would
// drop its row, and the read-out would look erased.
constexpr char kSealedHeaderRow[] =
    "SELECT r.id, l.serial_number, r.started_by, r.started_utc_ms, r.started_local, "
    "r.device_path, r.workstation, r.utc_offset_s, r.time_zone, r.program_version, "
    "r.line_settings, r.clock_shown, r.logger_clock, r.clock_read_local, r.clock_read_utc_ms, "
    "r.clock_difference_s, r.ended_how, r.ended_utc_ms "
    "FROM readouts r LEFT JOIN loggers l ON l.id = r.logger_id WHERE r.id = ?";
// The index of "ended_how" in kSealedHeader, counted from 0. It has to move with the list.
constexpr int kEndedHowColumn = 16;
constexpr char kSealedReplies[] =
    "SELECT ms_since_start, bytes FROM raw_replies WHERE readout_id = ? ORDER BY position";
// The order by position is part of what is sealed: the same records in another order give another
// seal.
constexpr char kSealedRecords[] =
    "SELECT rr.position, rr.is_new, rr.read_utc_ms, rec.taken_at, rec.temperature_text, "
    "rec.temperature, rec.unit, rec.fourth_field, rec.time_word, rec.day_word, rec.month_word, "
    "rec.year_word "
    "FROM readout_records rr JOIN records rec ON rec.id = rr.record_id "
    "WHERE rr.readout_id = ? ORDER BY rr.position";
// The columns of kSealedRecords by number, from kPosition = 0 to kYearWord = 11. Both readers use
// them, so a change to the SELECT list has to be made here too.
enum SealedRecordColumn {
  kPosition,
  kIsNew,
  kReadUtc,
  kTakenAt,
  kTemperatureText,
  kTemperature,
  kUnit,
  kFourthField,
  kTimeWord,
  kDayWord,
  kMonthWord,
  kYearWord,
};

constexpr char kInsertReply[] =
    "INSERT INTO raw_replies (readout_id, position, ms_since_start, bytes) VALUES (?, ?, ?, ?)";
// A transaction-level lock: PostgreSQL releases it at commit or rollback, and there is no call to
// unlock it. It therefore protects the chain only when taken inside the transaction that inserts
// the seal.
constexpr char kLockSealChain[] = "SELECT pg_advisory_xact_lock(?, ?)";
constexpr char kChainHead[] =
    "SELECT chain_position, seal FROM readout_seals ORDER BY chain_position DESC LIMIT 1";
constexpr char kInsertSeal[] =
    "INSERT INTO readout_seals (chain_position, readout_id, previous_seal, seal, sealed_how, "
    "sealed_utc_ms) VALUES (?, ?, ?, ?, ?, ?)";
constexpr char kReadoutsFromBefore[] = "SELECT id FROM readouts ORDER BY id";
constexpr char kChain[] =
    "SELECT chain_position, readout_id, previous_seal, seal, sealed_how FROM readout_seals "
    "ORDER BY chain_position";
constexpr char kSealOfReadout[] =
    "SELECT chain_position, previous_seal, seal, sealed_how FROM readout_seals "
    "WHERE readout_id = ?";
constexpr char kTombstones[] = "SELECT readout_id, seal FROM readout_tombstones";
// `ended_how` tells the two cases apart in CheckEvidence: with a value the read-out ended and
// should have a seal, with NULL it never got that far.
constexpr char kUnsealedReadouts[] =
    "SELECT r.id, r.ended_how FROM readouts r WHERE NOT EXISTS "
    "(SELECT 1 FROM readout_seals s WHERE s.readout_id = r.id) ORDER BY r.id";
constexpr char kReadoutExists[] = "SELECT 1 FROM readouts WHERE id = ?";
constexpr char kInsertTombstone[] =
    "INSERT INTO readout_tombstones (readout_id, seal, purged_by, workstation, purged_utc_ms, "
    "reason) VALUES (?, ?, ?, ?, ?, ?)";
constexpr char kRecordsOfPurged[] = "SELECT record_id FROM readout_records WHERE readout_id = ?";
constexpr char kDeleteReplies[] = "DELETE FROM raw_replies WHERE readout_id = ?";
constexpr char kDeleteWarnings[] = "DELETE FROM readout_warnings WHERE readout_id = ?";
constexpr char kDeleteReadoutRecords[] = "DELETE FROM readout_records WHERE readout_id = ?";
// The record's id is bound twice. The test works only once the purged read-out's own rows in
// readout_records are gone, since they would count as a reader too.
constexpr char kDeleteUnreadRecord[] =
    "DELETE FROM records WHERE id = ? AND NOT EXISTS "
    "(SELECT 1 FROM readout_records WHERE record_id = ?)";
constexpr char kDeleteReadout[] = "DELETE FROM readouts WHERE id = ?";

// On 64-bit Linux std::int64_t is `long`, for which QVariant has no constructor of its own, so a
// plain conversion would be ambiguous. The cast picks the 64-bit type Qt does know.
QVariant Number(std::int64_t value) { return QVariant::fromValue(static_cast<qlonglong>(value)); }

// A column's text as the logger's bytes (Latin-1), into the room `into` already has.
void AssignLatin1(const QVariant& value, std::string& into) {
  // One byte per character up to U+00FF: a degree sign, U+00B0, comes back as the single byte B0,
  // where UTF-8 would give the two bytes C2 B0.
  const QByteArray bytes = value.toString().toLatin1();
  into.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A column's text in UTF-8, none for NULL, into the room `into` already has.
void AssignUtf8(const QVariant& value, std::optional<std::string>& into) {
  if (value.isNull()) {
    into.reset();
    return;
  }
  const QByteArray bytes = value.toString().toUtf8();
  // Only an empty optional gets a new string. Calling emplace() on a filled one would destroy the
  // string in it, and with it the room this function is meant to reuse.
  if (!into) into.emplace();
  into->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// A seal's text goes to the hash in pieces of about this size, which stay in the cache.
constexpr std::size_t kSealPiece = std::size_t{64} * 1024;

// The operating-system user this program runs as.
std::string UserName() {
  // getpwuid_r puts the strings of `entry` in this buffer, so pw_name points into it and must be
  // copied before the function returns. If the entry does not fit, the call fails and the number
  // is used instead.
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error for getpwuid_r: it returns 0 and leaves `found` null, so
  // both have to be tested.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    return found->pw_name;
  }
  // For example "uid 1000", so that a tombstone still names someone when the user database has no
  // entry, as can happen in a container.
  return "uid " + std::to_string(::geteuid());
}

std::string RecordLabel(std::int64_t position) { return "record " + std::to_string(position); }

}  // namespace

// Positions continue from the replies already written: with writing_replies_ at 3, two pending
// replies get positions 4 and 5. The order of arrival thus becomes the order in which the seal
// covers them and the replay reads them.
bool SqlArchive::KeepPendingReplies(ReadoutId readout) {
  for (const RawReply& reply : pending_replies_) {
    // Made with an explicit size, so that a zero byte inside a reply does not end it, and bound as
    // bytes rather than text, so that no character conversion touches it.
    const QByteArray bytes(reply.bytes.data(), static_cast<qsizetype>(reply.bytes.size()));
    if (!Exec(kInsertReply,
              {Number(readout), writing_replies_ + 1, Number(reply.ms_since_start), bytes})) {
      return false;
    }
    ++writing_replies_;
  }
  // Reached only when every insert succeeded; after a failure the list is left as it was.
  pending_replies_.clear();
  return true;
}

// Three statements fill the header, the replies and the records in turn. When the row is gone,
// `content` still holds the read-out read before, and after a failure it may hold parts of two, so
// use it only when the result is true.
Result<bool> SqlArchive::ReadSealedContent(ReadoutId readout, SealedContent& content) {
  QSqlQuery* header = Run(kSealedHeaderRow, {Number(readout)});
  if (header == nullptr) return Result<bool>::Failed(Failure());
  if (!header->next()) {
    header->finish();
    return false;
  }
  content.header.resize(kSealedHeader.size());
  for (std::size_t column = 0; column < kSealedHeader.size(); ++column) {
    AssignUtf8(header->value(static_cast<int>(column)), content.header[column]);
  }
  // The same column a second time: its text stays in the header for the seal, and its parsed value
  // goes to the replay.
  content.end = EndFromKey(header->value(kEndedHowColumn).toString().toStdString());
  header->finish();

  // Row by row into the rows of the read-out read before, so that their room is kept.
  QSqlQuery* replies = Run(kSealedReplies, {Number(readout)});
  if (replies == nullptr) return Result<bool>::Failed(Failure());
  // Counts the rows of this read-out, while the vector may still hold more from the last one. With
  // 5 rows left over and 3 read now, the first 3 are overwritten and the resize below drops 2;
  // with 7 read now, 2 are appended.
  std::size_t reply_count = 0;
  while (replies->next()) {
    if (reply_count == content.replies.size()) content.replies.emplace_back();
    RawReply& reply = content.replies[reply_count++];
    const QByteArray bytes = replies->value(1).toByteArray();
    reply.bytes.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    reply.ms_since_start = replies->value(0).toLongLong();
  }
  replies->finish();
  // Without this the surplus rows of the read-out before would be hashed and replayed as if they
  // belonged to this one.
  content.replies.resize(reply_count);

  QSqlQuery* records = Run(kSealedRecords, {Number(readout)});
  if (records == nullptr) return Result<bool>::Failed(Failure());
  std::size_t record_count = 0;
  while (records->next()) {
    if (record_count == content.records.size()) content.records.emplace_back();
    SealedContent::Record& row = content.records[record_count++];
    row.position = records->value(kPosition).toLongLong();
    row.is_new = records->value(kIsNew).toLongLong();
    row.read_utc_ms = records->value(kReadUtc).toLongLong();
    AssignUtf8(records->value(kTakenAt), row.taken_at);
    ArchivedRecord& record = row.stored.record;
    // A NULL `taken_at` gives a record without a timestamp; the logger's own words for the time
    // are read further down all the same.
    record.timestamp = row.taken_at ? FromIso(*row.taken_at) : std::nullopt;
    AssignLatin1(records->value(kTemperatureText), record.temperature_text);
    const QVariant temperature = records->value(kTemperature);
    record.temperature =
        temperature.isNull() ? std::nullopt : std::optional<double>(temperature.toDouble());
    AssignLatin1(records->value(kUnit), record.unit);
    AssignLatin1(records->value(kFourthField), record.fourth_field);
    AssignLatin1(records->value(kTimeWord), row.stored.words.time);
    AssignLatin1(records->value(kDayWord), row.stored.words.day);
    AssignLatin1(records->value(kMonthWord), row.stored.words.month);
    AssignLatin1(records->value(kYearWord), row.stored.words.year);
  }
  records->finish();
  content.records.resize(record_count);
  return true;
}

// Verify reads every row of an SQLite archive once; Qt SQL would make each value a QVariant
// and each text UTF-16 first. This reads the same statements, with the same meaning, through
// a read-only connection of its own to the file the archive reads.
class SqlArchive::SqliteSealedReader {
 public:
  SqliteSealedReader() = default;
  SqliteSealedReader(const SqliteSealedReader&) = delete;
  SqliteSealedReader& operator=(const SqliteSealedReader&) = delete;
  ~SqliteSealedReader() {
    // The statements go before the connection, because sqlite3_close refuses, and leaves the
    // connection open, while a statement of it still exists. Both calls accept null, so this also
    // holds after an Open that failed halfway.
    for (sqlite3_stmt* statement : {header_, replies_, records_}) sqlite3_finalize(statement);
    sqlite3_close(database_);
  }

  // `name`: the file or URI the archive's own connection opened. False, with the reason in
  // Error(), when it cannot be read.
  bool Open(const QString& name) {
    std::string error;
    // The chain stops at the first step that fails, and statements it did not reach stay null.
    // Those it prepares serve for every read-out after that, with only the id bound anew.
    return OpenSqliteForReading(name, database_, error) &&
           // Pages read in place from the file's mapping rather than copied into the cache.
           // Not for the exports: a mapped page counts in the program's memory.
           sqlite3_exec(database_, "PRAGMA mmap_size = 4294967296", nullptr, nullptr, nullptr) ==
               SQLITE_OK &&
           Prepare(kSealedHeaderRow, header_) && Prepare(kSealedReplies, replies_) &&
           Prepare(kSealedRecords, records_);
  }

  std::string Error() const {
    // SQLite leaves the handle null when it has no memory for the connection, and then there is
    // nothing to ask for a message. Otherwise the message belongs to the connection and may change
    // with its next call, so it is copied out here.
    return database_ == nullptr ? std::string("out of memory") : sqlite3_errmsg(database_);
  }

  // As SqlArchive::ReadSealedContent.
  Result<bool> Read(ReadoutId readout, SealedContent& content) {
    const auto failed = [this] { return Result<bool>::Failed(Error()); };
    // The first step has three outcomes: a row, SQLITE_DONE when the read-out's row is gone, which
    // is an answer and not an error, and anything else, which is a failure.
    int step = Start(header_, readout);
    if (step == SQLITE_DONE) return false;
    if (step != SQLITE_ROW) return failed();
    content.header.resize(kSealedHeader.size());
    for (std::size_t column = 0; column < kSealedHeader.size(); ++column) {
      Utf8(header_, static_cast<int>(column), content.header[column]);
    }
    // Parsed before the reset below, because the text is a view into SQLite's memory that the
    // reset makes invalid.
    content.end = EndFromKey(Text(header_, kEndedHowColumn));
    // Only one row is wanted, so the statement has not run to its end. Left like that, it would
    // keep its read of the file open.
    sqlite3_reset(header_);

    std::size_t reply_count = 0;
    for (step = Start(replies_, readout); step == SQLITE_ROW; step = sqlite3_step(replies_)) {
      if (reply_count == content.replies.size()) content.replies.emplace_back();
      RawReply& reply = content.replies[reply_count++];
      reply.ms_since_start = sqlite3_column_int64(replies_, 0);
      // The view lasts only until the next step, so the bytes are copied into the reply at once.
      reply.bytes.assign(Blob(replies_, 1));
    }
    sqlite3_reset(replies_);
    // The loop ends on anything that is not a row, and only SQLITE_DONE means that all rows were
    // seen. Without this test a read error would pass for a shorter read-out and be reported as a
    // change. The reset before it returns the error of the failed step again, so Error() still has
    // the reason.
    if (step != SQLITE_DONE) return failed();
    content.replies.resize(reply_count);

    std::size_t record_count = 0;
    for (step = Start(records_, readout); step == SQLITE_ROW; step = sqlite3_step(records_)) {
      if (record_count == content.records.size()) content.records.emplace_back();
      SealedContent::Record& row = content.records[record_count++];
      row.position = sqlite3_column_int64(records_, kPosition);
      row.is_new = sqlite3_column_int64(records_, kIsNew);
      row.read_utc_ms = sqlite3_column_int64(records_, kReadUtc);
      Utf8(records_, kTakenAt, row.taken_at);
      ArchivedRecord& record = row.stored.record;
      record.timestamp = row.taken_at ? FromIso(*row.taken_at) : std::nullopt;
      Latin1(records_, kTemperatureText, record.temperature_text);
      // As through Qt SQL, NULL has to be told apart first, because sqlite3_column_double gives
      // 0.0 for it.
      record.temperature =
          sqlite3_column_type(records_, kTemperature) == SQLITE_NULL
              ? std::nullopt
              : std::optional<double>(sqlite3_column_double(records_, kTemperature));
      Latin1(records_, kUnit, record.unit);
      Latin1(records_, kFourthField, record.fourth_field);
      Latin1(records_, kTimeWord, row.stored.words.time);
      Latin1(records_, kDayWord, row.stored.words.day);
      Latin1(records_, kMonthWord, row.stored.words.month);
      Latin1(records_, kYearWord, row.stored.words.year);
    }
    sqlite3_reset(records_);
    if (step != SQLITE_DONE) return failed();
    content.records.resize(record_count);
    return true;
  }

 private:
  bool Prepare(const char* sql, sqlite3_stmt*& statement) {
    // The length -1 reads the SQL up to its terminating zero. With the v2 call, sqlite3_step
    // returns the actual error code, which the tests on `step` rely on.
    return sqlite3_prepare_v2(database_, sql, -1, &statement, nullptr) == SQLITE_OK;
  }

  // Runs `statement` for `readout`: its first step.
  static int Start(sqlite3_stmt* statement, ReadoutId readout) {
    // SQLite refuses to bind to a statement that was stepped and not reset. Resetting here as well
    // as after reading means that a statement given up halfway can be started again. Parameters
    // count from 1, columns from 0.
    sqlite3_reset(statement);
    if (sqlite3_bind_int64(statement, 1, readout) != SQLITE_OK) return SQLITE_ERROR;
    return sqlite3_step(statement);
  }

  static std::string_view Text(sqlite3_stmt* statement, int column) {
    // The text is asked for before its length: this call may convert the value, a number into its
    // decimal digits, and sqlite3_column_bytes then counts the converted text. The view holds
    // until the next step or reset.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) return {};
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
  }

  static std::string_view Blob(sqlite3_stmt* statement, int column) {
    const void* bytes = sqlite3_column_blob(statement, column);
    // SQLite returns null for a blob of no bytes as well as for NULL, so both come out as an empty
    // view.
    if (bytes == nullptr) return {};
    return {static_cast<const char*>(bytes),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
  }

  // A value as text in UTF-8 (a number in decimal), none for NULL, as Qt SQL gives it.
  static void Utf8(sqlite3_stmt* statement, int column, std::optional<std::string>& into) {
    // The type is asked for before Text(), because SQLite leaves it undefined once a value has
    // been converted.
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
      into.reset();
      return;
    }
    if (!into) into.emplace();
    into->assign(Text(statement, column));
  }

  // A text as the logger's bytes (Latin-1), as Qt SQL's QString gives them.
  static void Latin1(sqlite3_stmt* statement, int column, std::string& into) {
    // This calls the overload for UTF-8 text, not the one above for a QVariant. Both must give the
    // same bytes: SealReadout makes a seal from what Qt SQL reads, and CheckEvidence recomputes it
    // from what this class reads.
    AssignLatin1(Text(statement, column), into);
  }

  // Owned by this object together with the statements below. A connection and its statements serve
  // one worker each, so CheckEvidence makes one reader per worker.
  sqlite3* database_ = nullptr;
  sqlite3_stmt* header_ = nullptr;
  sqlite3_stmt* replies_ = nullptr;
  sqlite3_stmt* records_ = nullptr;
};

// The seal is the SHA-256 digest of one text: the previous seal, then the header, the replies and
// the records, each value under its name. Since the previous seal goes in, a read-out sealed anew
// no longer gives the seal that the next link names. The names, their order and the calls below
// are fixed for good: any change to them makes the seals already stored fail.
std::string SqlArchive::SealOf(std::string_view previous_seal, const SealedContent& content) {
  Sha256 hash;
  SealText text(previous_seal);
  // The hash takes the pieces as one running text, so where a piece ends has no influence on the
  // digest.
  const auto hand_over = [&hash, &text] {
    hash.Add(text.Text());
    text.Clear();
  };
  const auto hand_over_when_full = [&text, &hand_over] {
    // Asked only after a whole reply or record, so a piece can exceed the 65536 bytes by the
    // length of the entry that filled it.
    if (text.Text().size() >= kSealPiece) hand_over();
  };
  for (std::size_t column = 0; column < kSealedHeader.size(); ++column) {
    text.Value(kSealedHeader[column], content.header[column]);
  }
  for (std::size_t at = 0; at < content.replies.size(); ++at) {
    const RawReply& reply = content.replies[at];
    // Counted from 1 by place, which matches the positions KeepPendingReplies gives.
    text.Number("reply", static_cast<std::int64_t>(at + 1));
    text.Number("ms_since_start", reply.ms_since_start);
    text.Value("bytes", reply.bytes);
    hand_over_when_full();
  }
  for (const SealedContent::Record& row : content.records) {
    const ArchivedRecord& record = row.stored.record;
    text.Number("record", row.position);
    text.Number("is_new", row.is_new);
    text.Number("read_utc_ms", row.read_utc_ms);
    text.Value("taken_at", row.taken_at);
    text.Value("temperature_text", record.temperature_text);
    text.Decimal("temperature", record.temperature);
    text.Value("unit", record.unit);
    text.Value("fourth_field", record.fourth_field);
    text.Value("time_word", row.stored.words.time);
    text.Value("day_word", row.stored.words.day);
    text.Value("month_word", row.stored.words.month);
    text.Value("year_word", row.stored.words.year);
    hand_over_when_full();
  }
  // The rest that never filled a piece; for a small read-out this is the entire text.
  hand_over();
  return hash.HexDigest();
}

// The content is read back from the tables rather than taken from the caller, so whatever the seal
// should cover, the end included, has to be written in this transaction before the call. The seal
// is then computed over it and the chain's head, and stored as the next link.
Result<std::string> SqlArchive::SealReadout(ReadoutId readout, SealKind kind,
                                            std::int64_t at_utc_ms) {
  using Sealed = Result<std::string>;
  // Two workstations sealing at once would both take the same head: the second waits here.
  // SQLite's writing transaction is IMMEDIATE and so already holds the whole file.
  if (dialect_ == SqlDialect::Postgres && !Exec(kLockSealChain, {kSealChainLock, 0})) {
    return Sealed::Failed(Failure());
  }
  // Read only once the lock is held; a head read earlier could have been followed by another
  // workstation's seal in the meantime.
  QSqlQuery* head = Run(kChainHead, {});
  if (head == nullptr) return Sealed::Failed(Failure());
  // An empty chain starts at position 1 with an empty previous seal, the same two values
  // CheckEvidence expects first. With a head at position 41, the new seal gets 42 and that head's
  // seal as its previous one.
  std::int64_t position = 1;
  std::string previous;
  if (head->next()) {
    position = head->value(0).toLongLong() + 1;
    previous = head->value(1).toString().toStdString();
  }
  head->finish();
  SealedContent content;
  const auto found = ReadSealedContent(readout, content);
  if (!found.ok()) return Sealed::Failed(found.error());
  // A missing read-out is an error here: a seal over no rows would put a link into the chain that
  // nothing could ever be checked against.
  if (!found.value()) {
    return Sealed::Failed(
        Failure(QStringLiteral("read-out %1 is not in the archive").arg(readout)));
  }
  const std::string seal = SealOf(previous, content);
  if (!Exec(kInsertSeal,
            {Number(position), Number(readout), QString::fromStdString(previous),
             QString::fromStdString(seal),
             QString::fromUtf8(KeyOf(kind).data(), static_cast<qsizetype>(KeyOf(kind).size())),
             Number(at_utc_ms)})) {
    return Sealed::Failed(Failure());
  }
  return seal;
}

Result<std::int64_t> SqlArchive::SealReadoutsFromBefore() {
  QSqlQuery* query = Run(kReadoutsFromBefore, {});
  if (query == nullptr) return Result<std::int64_t>::Failed(Failure());
  // All ids are collected and the query finished before the first seal is written, so that no
  // reading is open while the same transaction inserts.
  std::vector<ReadoutId> readouts;
  while (query->next()) readouts.push_back(query->value(0).toLongLong());
  query->finish();
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  // Each call finds the seal of the one before as the chain's head, so the order of the ids
  // becomes the order of the chain. The first failure ends the loop and leaves the undoing to the
  // caller's transaction.
  for (const ReadoutId readout : readouts) {
    const Result<std::string> sealed = SealReadout(readout, SealKind::AtUpgrade, now);
    if (!sealed.ok()) return Result<std::int64_t>::Failed(sealed.error());
  }
  return static_cast<std::int64_t>(readouts.size());
}

std::vector<EvidenceFinding> SqlArchive::CheckSealed(ReadoutId readout,
                                                     const SealedContent& content,
                                                     std::string_view previous_seal,
                                                     std::string_view seal, SealKind kind) {
  // The first of two independent tests. The seal shows whether the stored rows changed since
  // sealing; the replay below shows whether the records follow from the logger's replies.
  const bool seal_holds = SealOf(previous_seal, content) == seal;
  // Read again from the bytes, the records say which of them changed; without bytes (sealed
  // at upgrade) only the seal can tell.
  std::optional<std::string> difference;
  if (kind != SealKind::AtUpgrade) {
    // Each record as it comes, beside the archived one of its place.
    std::size_t from_bytes = 0;
    ReplayRecords(content.replies, content.end, [&](const RecordRead& record) {
      // Counted even past the last archived record and after a difference was found, because the
      // total is compared with the number of archived records afterwards.
      const std::size_t at = from_bytes++;
      // Only the first difference is kept. The second test keeps the index within the archived
      // records when the bytes give more than there are.
      if (difference || at >= content.records.size()) return;
      if (auto differs = RecordDifference(content.records[at].stored, record)) {
        difference = RecordLabel(content.records[at].position) + ": " + *differs;
      }
    });
    // Reached with no difference when all the records both sides have agree. With 120 archived and
    // 118 in the replies, the detail reads "120 records archived where the logger's replies give
    // 118".
    if (!difference && from_bytes != content.records.size()) {
      difference = std::to_string(content.records.size()) + " records archived where the " +
                   "logger's replies give " + std::to_string(from_bytes);
    }
  }
  std::vector<EvidenceFinding> findings;
  // At most one finding comes out. A broken seal outranks a difference, which then serves as its
  // detail, since naming the record says more than the general text. A difference under a seal
  // that holds means the rows are as sealed but do not match the replies sealed with them.
  if (!seal_holds) {
    findings.push_back(EvidenceFinding{
        .kind = EvidenceFinding::Kind::ContentChanged,
        .readout = readout,
        .detail = difference.value_or(kind == SealKind::AtUpgrade
                                          ? "its header or records are not what was sealed"
                                          : "its header or replies are not what was sealed")});
  } else if (difference) {
    findings.push_back(EvidenceFinding{
        .kind = EvidenceFinding::Kind::RecordsDiffer, .readout = readout, .detail = *difference});
  }
  return findings;
}

// It works in four passes: read the chain and the tombstones, check each link's read-out, walk the
// chain in order, and last look for read-outs without a seal. A failed result means that the
// archive could not be checked; what is wrong with its content is a finding in a successful one.
Result<EvidenceCheck> SqlArchive::CheckEvidence() {
  using Checked = Result<EvidenceCheck>;
  if (!Reconnected()) return Checked::Failed(Failure());
  const auto in_progress = ReadoutsInProgress();
  if (!in_progress.ok()) return Checked::Failed(in_progress.error());

  struct ChainLink {
    std::int64_t position = 0;
    ReadoutId readout = 0;
    std::string previous;
    std::string seal;
    // None when the stored key is not a known one. Such a link is then checked as SealKind::AtEnd,
    // which includes the replay, so an unknown key does not get a read-out a lighter check.
    std::optional<SealKind> kind;
  };
  struct LinkOutcome {
    std::optional<std::string> failure;  // the link's read-out could not be read or checked
    bool found = false;                  // its rows are there
    std::int64_t records = 0;
    std::vector<EvidenceFinding> findings;
  };
  std::vector<ChainLink> chain;
  QSqlQuery* query = Run(kChain, {});
  if (query == nullptr) return Checked::Failed(Failure());
  while (query->next()) {
    chain.push_back(ChainLink{.position = query->value(0).toLongLong(),
                              .readout = query->value(1).toLongLong(),
                              .previous = query->value(2).toString().toStdString(),
                              .seal = query->value(3).toString().toStdString(),
                              .kind = SealKindFromKey(query->value(4).toString().toStdString())});
  }
  query->finish();
  std::map<ReadoutId, std::string> tombstones;
  query = Run(kTombstones, {});
  if (query == nullptr) return Checked::Failed(Failure());
  while (query->next()) {
    tombstones.emplace(query->value(0).toLongLong(), query->value(1).toString().toStdString());
  }
  query->finish();

  // What each link's read-out shows. The read-outs are independent (each seal is recomputed
  // from the previous seal stored beside it), so on SQLite several workers read and check
  // them at once; the findings are then reported in the chain's order, as if one had.
  std::vector<LinkOutcome> outcomes(chain.size());
  // `read` fills `content` with the link's read-out, as ReadSealedContent does.
  const auto check_link = [&chain, &outcomes](std::size_t at, const auto& read,
                                              SealedContent& content) {
    // `outcomes` has its full size before any worker starts and never grows, so this reference
    // stays valid and two workers never write to the same element.
    LinkOutcome& outcome = outcomes[at];
    const ChainLink& link = chain[at];
    // An exception that left a worker thread's function would end the whole program, so running
    // out of memory, for one, becomes the failure of this link.
    try {
      const Result<bool> found = read(link.readout, content);
      if (!found.ok()) {
        outcome.failure = found.error();
        return;
      }
      outcome.found = found.value();
      // Missing rows are no verdict yet: the walk below decides with the tombstones whether this
      // was a purge or a deletion.
      if (!outcome.found) return;
      outcome.records = static_cast<std::int64_t>(content.records.size());
      // The previous seal stored in the link itself is used, not the seal of the link before. One
      // changed read-out is thus reported once and does not make those after it fail; whether the
      // links fit together is the walk's business.
      outcome.findings = CheckSealed(link.readout, content, link.previous, link.seal,
                                     link.kind.value_or(SealKind::AtEnd));
    } catch (const std::exception& failure) {
      outcome.failure = failure.what();
    }
  };
  // The test for an empty chain also protects the clamp below, whose upper bound would be 0 and so
  // less than its lower bound of 1, which std::clamp does not allow.
  if (dialect_ == SqlDialect::Sqlite && !chain.empty()) {
    const Result<QString> name = access_ == Access::ReadWrite
                                     ? Result<QString>(database_.databaseName())
                                     : SqliteDatabaseName();
    if (!name.ok()) return Checked::Failed(Failure(QString::fromStdString(name.error())));
    // An SQLite built without threads in mind gets one worker.
    const std::size_t workers = std::clamp<std::size_t>(
        sqlite3_threadsafe() == 0 ? 1 : std::thread::hardware_concurrency(), 1, chain.size());
    // Each worker its own connection, opened here so that a file that cannot be read is
    // named before any work starts.
    std::vector<std::unique_ptr<SqliteSealedReader>> readers;
    // hardware_concurrency() may return 0 when the number is unknown, which the clamp makes 1.
    // With 8 hardware threads and 3 seals there are 3 readers, as more would find nothing to do.
    for (std::size_t worker = 0; worker < workers; ++worker) {
      readers.push_back(std::make_unique<SqliteSealedReader>());
      if (!readers.back()->Open(name.value())) {
        return Checked::Failed(Failure(QString::fromStdString(readers.back()->Error())));
      }
    }
    // The workers share only the next link to take and the stop after a failure; each
    // writes the outcome of the links it took, and nothing else, until they are joined.
    std::atomic<std::size_t> next_link{0};
    std::atomic<bool> stop{false};
    const auto work = [&](SqliteSealedReader& reader) {
      SealedContent content;  // each read-out's in turn, in the same room
      // Relaxed order is enough: fetch_add hands out each index once whatever the order, and the
      // outcomes are read only after the threads have been joined.
      while (!stop.load(std::memory_order_relaxed)) {
        const std::size_t at = next_link.fetch_add(1, std::memory_order_relaxed);
        if (at >= chain.size()) return;
        check_link(
            at,
            [&reader](ReadoutId readout, SealedContent& into) {
              return reader.Read(readout, into);
            },
            content);
        // The others finish the link they have and then stop. Links are handed out in ascending
        // order, so all those before the failed one were already taken and still get their
        // outcome. The walk therefore meets a failure before any link that was never checked,
        // whose untouched outcome would look like a deleted read-out.
        if (outcomes[at].failure) stop.store(true, std::memory_order_relaxed);
      }
    };
    {
      std::vector<std::jthread> threads;
      // Starts at 1, because the calling thread is itself a worker and uses reader 0 below.
      for (std::size_t worker = 1; worker < workers; ++worker) {
        try {
          threads.emplace_back(work, std::ref(*readers[worker]));
        } catch (const std::system_error&) {
          break;  // the workers that started, this thread among them, take every link
        }
      }
      // When this returns, the end of the block joins the threads. Only then may `outcomes` be
      // read, and the readers, declared outside the block, outlive all their users.
      work(*readers[0]);
    }
    for (LinkOutcome& outcome : outcomes) {
      // The workers brought back bare messages from SQLite; the archive's name is added here, on
      // the calling thread. ReadSealedContent's errors, on the other path, already carry it.
      if (outcome.failure) outcome.failure = Failure(QString::fromStdString(*outcome.failure));
    }
  } else {
    // On PostgreSQL the links are read one after another, since all of them go through the
    // archive's one connection.
    SealedContent content;
    const auto read = [this](ReadoutId readout, SealedContent& into) {
      return ReadSealedContent(readout, into);
    };
    for (std::size_t at = 0; at < chain.size(); ++at) {
      check_link(at, read, content);
      // The links after this one stay unchecked, which does no harm because the walk returns at
      // this failure before it reaches them.
      if (outcomes[at].failure) break;
    }
  }

  EvidenceCheck check;
  std::string expected_previous;
  std::int64_t expected_position = 1;
  for (std::size_t at = 0; at < chain.size(); ++at) {
    const ChainLink& link = chain[at];
    LinkOutcome& outcome = outcomes[at];
    ++check.seals;
    // With the positions 1, 2, 4 the third link is expected at 3, and the finding says that seal 3
    // is missing. The position is named first, because after a gap the previous seal cannot match
    // either.
    if (link.position != expected_position || link.previous != expected_previous) {
      check.findings.push_back(EvidenceFinding{
          .kind = EvidenceFinding::Kind::ChainBroken,
          .readout = link.readout,
          .detail = link.position != expected_position
                        ? "seal " + std::to_string(expected_position) + " of the chain is missing"
                        : "its seal names a previous seal the chain does not hold there"});
    }
    // The walk goes on from what the link holds, not from what was expected: after the gap before
    // 4 it expects 5, so one missing seal gives one finding rather than one for every link that
    // follows.
    expected_previous = link.seal;
    expected_position = link.position + 1;

    // No partial result is given: findings without the rest of the chain could be taken for a
    // complete check.
    if (outcome.failure) return Checked::Failed(*outcome.failure);
    if (!outcome.found) {
      const auto tombstone = tombstones.find(link.readout);
      // The tombstone has to name the very seal the chain holds. One with another seal does not
      // account for the missing rows, and the read-out counts as deleted.
      if (tombstone != tombstones.end() && tombstone->second == link.seal) {
        ++check.purged;
      } else {
        check.findings.push_back(
            EvidenceFinding{.kind = EvidenceFinding::Kind::ReadoutDeleted,
                            .readout = link.readout,
                            .detail = "its rows are gone and no purge left a tombstone"});
      }
      continue;
    }
    const SealKind kind = link.kind.value_or(SealKind::AtEnd);
    if (kind == SealKind::AtUpgrade) ++check.at_upgrade;
    check.records += outcome.records;
    // `records` counts all that were read, `reread` only those also compared with the logger's
    // replies. 300 records sealed at their end and 200 at upgrade give 500 and 300.
    if (kind != SealKind::AtUpgrade) check.reread += outcome.records;
    for (EvidenceFinding& finding : outcome.findings) {
      check.findings.push_back(std::move(finding));
    }
  }

  query = Run(kUnsealedReadouts, {});
  if (query == nullptr) return Checked::Failed(Failure());
  while (query->next()) {
    const ReadoutId readout = query->value(0).toLongLong();
    // This test goes first: a read-out being written has no end yet either and would otherwise be
    // reported as one that never ended.
    if (in_progress.value().count(readout) > 0) {
      check.in_progress.push_back(readout);
    } else if (!query->value(1).isNull()) {
      check.findings.push_back(EvidenceFinding{.kind = EvidenceFinding::Kind::SealMissing,
                                               .readout = readout,
                                               .detail = "it ended, but its seal is gone"});
    } else {
      check.findings.push_back(EvidenceFinding{
          .kind = EvidenceFinding::Kind::Unsealed,
          .readout = readout,
          .detail = "it never ended (the program was stopped), so it was never sealed"});
    }
  }
  query->finish();
  return check;
}

// Checks one read-out against its own seal and the previous seal stored beside it. It does not
// look at the neighbours in the chain, so a missing or exchanged link shows only in CheckEvidence.
Result<ReadoutEvidence> SqlArchive::CheckReadout(ReadoutId readout) {
  using Checked = Result<ReadoutEvidence>;
  if (!Reconnected()) return Checked::Failed(Failure());
  QSqlQuery* query = Run(kSealOfReadout, {Number(readout)});
  if (query == nullptr) return Checked::Failed(Failure());
  if (!query->next()) {
    query->finish();
    // No seal, as for a read-out that has not ended, is not a failure: the evidence comes back as
    // it is made by default, with nothing filled in.
    return ReadoutEvidence{};
  }
  const std::string previous = query->value(1).toString().toStdString();
  ReadoutEvidence evidence;
  evidence.seal = query->value(2).toString().toStdString();
  evidence.kind = SealKindFromKey(query->value(3).toString().toStdString());
  query->finish();
  SealedContent content;
  const auto found = ReadSealedContent(readout, content);
  if (!found.ok()) return Checked::Failed(found.error());
  // A seal whose rows are gone, as after a purge, is an error here, because there is no content to
  // judge. CheckEvidence is the one that looks for a tombstone.
  if (!found.value()) {
    return Checked::Failed(
        Failure(QStringLiteral("read-out %1 is not in the archive").arg(readout)));
  }
  const bool holds = CheckSealed(readout, content, previous, evidence.seal,
                                 evidence.kind.value_or(SealKind::AtEnd))
                         .empty();
  // Either kind of finding counts as altered: rows that no longer match the seal, or records that
  // do not follow from the replies.
  evidence.state = holds ? ReadoutEvidence::State::Verified : ReadoutEvidence::State::Altered;
  return evidence;
}

// The order of the steps matters: the seal needs the rows still in place, the tombstone needs the
// seal, and the ids of the records have to be noted before the rows that list them are deleted. A
// failure returns at once with the earlier steps done, so the caller must roll its transaction
// back.
Result<PurgedReadout> SqlArchive::Purge(ReadoutId readout, std::string_view reason) {
  using Purged = Result<PurgedReadout>;
  const auto exists = FirstValue(kReadoutExists, {Number(readout)});
  if (!exists.ok()) return Purged::Failed(exists.error());
  if (!exists.value()) {
    return Purged::Failed(
        Failure(QStringLiteral("read-out %1 is not in the archive").arg(readout)));
  }
  // The time is taken once, so that a seal made at purge and the tombstone carry the same one.
  PurgedReadout purged{.readout = readout,
                       .seal = {},
                       .purged_by = UserName(),
                       .workstation = QSysInfo::machineHostName().toStdString(),
                       .at_utc_ms = QDateTime::currentMSecsSinceEpoch(),
                       .reason = std::string(reason),
                       .records_erased = 0};
  QSqlQuery* query = Run(kSealOfReadout, {Number(readout)});
  if (query == nullptr) return Purged::Failed(Failure());
  if (query->next()) purged.seal = query->value(2).toString().toStdString();
  query->finish();
  if (purged.seal.empty()) {
    // A read-out that never ended is sealed as it stands, so that the chain covers it.
    const Result<std::string> seal = SealReadout(readout, SealKind::AtPurge, purged.at_utc_ms);
    if (!seal.ok()) return Purged::Failed(seal.error());
    purged.seal = seal.value();
  }
  // Holds the same seal as the chain's link, which is how CheckEvidence recognises the purge. The
  // link itself is not deleted, so the chain stays without a gap.
  if (!Exec(kInsertTombstone,
            {Number(readout), QString::fromStdString(purged.seal),
             QString::fromStdString(purged.purged_by), QString::fromStdString(purged.workstation),
             Number(purged.at_utc_ms),
             QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()))})) {
    return Purged::Failed(Failure());
  }
  // Collected now, because the rows of readout_records deleted below are what ties these records
  // to the read-out.
  std::vector<std::int64_t> records;
  QSqlQuery* read = Run(kRecordsOfPurged, {Number(readout)});
  if (read == nullptr) return Purged::Failed(Failure());
  while (read->next()) records.push_back(read->value(0).toLongLong());
  read->finish();
  // The rows in readout_records must be gone before the loop below, or each record would still
  // have this read-out as a reader and none would be erased.
  if (!Exec(kDeleteReplies, {Number(readout)}) || !Exec(kDeleteWarnings, {Number(readout)}) ||
      !Exec(kDeleteReadoutRecords, {Number(readout)})) {
    return Purged::Failed(Failure());
  }
  // A record stays as long as any other read-out read it.
  for (const std::int64_t record : records) {
    // Run rather than Exec, because the number of rows affected is needed. Of 500 records, 480 of
    // which another read-out also read, 20 are deleted and counted.
    QSqlQuery* deleted = Run(kDeleteUnreadRecord, {Number(record), Number(record)});
    if (deleted == nullptr) return Purged::Failed(Failure());
    purged.records_erased += deleted->numRowsAffected() > 0 ? 1 : 0;
    deleted->finish();
  }
  // Last, since from here on ReadSealedContent no longer finds the read-out, and CheckEvidence
  // turns to the tombstone.
  if (!Exec(kDeleteReadout, {Number(readout)})) return Purged::Failed(Failure());
  return purged;
}

}  // namespace tempovik
