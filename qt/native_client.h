// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the readers that go around Qt SQL share. Qt SQL makes each value a QVariant and each
// text UTF-16, which for years of records is most of the time an export, a history's chart or
// verify takes; those read the same statements through SQLite's and libpq's own interfaces,
// values only ever bound.

#include <QSqlDatabase>
#include <QString>
#include <string>
#include <string_view>

struct sqlite3;
struct pg_conn;

namespace tempovik {

// A text the engine gives in UTF-8, as the logger's bytes (Latin-1), as Qt SQL's QString
// would give them: nearly every text is ASCII, and is taken as it is.
void AssignLatin1(std::string_view utf8, std::string& into);
std::string Latin1OfUtf8(std::string_view utf8);

// The SQLite connection Qt SQL opened for `connection`; none for another engine.
sqlite3* SqliteHandleOf(const QSqlDatabase& connection);

// Opens the SQLite file or URI `name` for reading, for one thread at a time (SQLite need not
// lock the connection on every call). False, with the reason in `error`, when it cannot;
// `database` is to be closed either way.
bool OpenSqliteForReading(const QString& name, sqlite3*& database, std::string& error);

// The libpq connection Qt SQL opened for `connection`, when it waits for its next statement;
// none for another engine, or while a statement is under way on it.
pg_conn* IdlePostgresHandleOf(const QSqlDatabase& connection);

// `sql` with its ? numbered $1, $2, ... as libpq takes parameters. The archive's statements
// hold no ? in a literal.
std::string NumberedParameters(std::string_view sql);

// The first line of a message of libpq's, without its line end.
std::string FirstLineOf(const char* message);

}  // namespace tempovik
