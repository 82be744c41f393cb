// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/native_client.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <initializer_list>

namespace tempovik {
namespace {

// The handle Qt SQL's driver holds, when it is of a type named in `types`.
template <typename Handle>
Handle* DriverHandle(const QSqlDatabase& connection, std::initializer_list<const char*> types) {
  if (connection.driver() == nullptr) return nullptr;
  const QVariant handle = connection.driver()->handle();
  // The cast below has no check of its own, so the type's name must match one in `types` first.
  // Another engine's handle fails here and gives null.
  if (!handle.isValid() || std::none_of(types.begin(), types.end(), [&](const char* type) {
        return qstrcmp(handle.typeName(), type) == 0;
      })) {
    return nullptr;
  }
  // The variant holds the pointer itself, so its data is read as a `Handle*` and copied out. The
  // connection still belongs to Qt's driver and is not to be closed by the caller.
  return *static_cast<Handle* const*>(handle.constData());
}

}  // namespace

void AssignLatin1(std::string_view utf8, std::string& into) {
  // Bytes below 0x80 are the same in UTF-8 and Latin-1, so such a text, an empty one too, is
  // copied without a QString.
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    into.assign(utf8);
    return;
  }
  // Here lengths can change: "é" comes as the two bytes C3 A9 and leaves as the single byte E9.
  const QByteArray bytes =
      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLatin1();
  into.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string Latin1OfUtf8(std::string_view utf8) {
  std::string latin1;
  AssignLatin1(utf8, latin1);
  return latin1;
}

sqlite3* SqliteHandleOf(const QSqlDatabase& connection) {
  return DriverHandle<sqlite3>(connection, {"sqlite3*"});
}

bool OpenSqliteForReading(const QString& name, sqlite3*& database, std::string& error) {
  const QByteArray utf8 = name.toUtf8();
  // The timeout is set only on a connection that opened; with it a locked database is retried for
  // up to 1000 ms before a statement fails as busy.
  const bool opened = sqlite3_open_v2(utf8.constData(), &database,
                                      SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                      nullptr) == SQLITE_OK &&
                      sqlite3_busy_timeout(database, 1000) == SQLITE_OK;
  // SQLite leaves the pointer null only when it had no memory for the connection; otherwise the
  // failed connection carries the message.
  if (!opened) error = database == nullptr ? "out of memory" : sqlite3_errmsg(database);
  return opened;
}

pg_conn* IdlePostgresHandleOf(const QSqlDatabase& connection) {
  // Qt SQL names the type by libpq's struct.
  pg_conn* server = DriverHandle<pg_conn>(connection, {"pg_conn*", "PGconn*"});
  // An open transaction with no statement running passes this test; only a statement still under
  // way, or a lost connection, gives null.
  if (server == nullptr || PQstatus(server) != CONNECTION_OK ||
      PQtransactionStatus(server) == PQTRANS_ACTIVE) {
    return nullptr;
  }
  return server;
}

std::string NumberedParameters(std::string_view sql) {
  std::string numbered;
  // A ? becomes "$" and its number, one byte more for each up to $9, so eight parameters fit
  // without growing: "a=? AND b=?" becomes "a=$1 AND b=$2".
  numbered.reserve(sql.size() + 8);
  int parameter = 0;
  for (const char c : sql) {
    if (c == '?') {
      numbered.append("$").append(std::to_string(++parameter));
    } else {
      numbered.push_back(c);
    }
  }
  return numbered;
}

std::string FirstLineOf(const char* message) {
  const std::string_view text = message == nullptr ? std::string_view() : message;
  return std::string(text.substr(0, text.find('\n')));
}

}  // namespace tempovik
