// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/result.h"
#include "core/ports/settings_file.h"

namespace tempovik {

enum class ArchiveDriver {
  Sqlite,    // "QSQLITE": a file on this computer
  Postgres,  // "QPSQL": a PostgreSQL server several workstations share
};

// Where the archive is, from the settings file's section [Archive]. It never holds a
// password: libpq takes that from ~/.pgpass, PGPASSWORD or a service file.
struct ArchiveSettings {
  ArchiveDriver driver = ArchiveDriver::Sqlite;
  std::string file;  // the SQLite file, a full path
  // The server: a host name or address, or a folder holding its socket; empty for libpq's
  // default. No port and no user: libpq's defaults (PGPORT or 5432, the login name).
  std::string host;
  std::optional<std::int32_t> port;
  std::string database = "tempovik";
  std::string user;
};

// Reads [Archive]: "Driver=QSQLITE" (the default) with "File", which defaults to
// `default_file`; or "Driver=QPSQL" with "Host", "Port", "Database" and "User". The error
// names the settings file, the key and what to write instead.
Result<ArchiveSettings> ReadArchiveSettings(SettingsFile& settings, std::string_view default_file);

// How messages name the archive: its file, or e.g. `PostgreSQL database "tempovik" on
// lab-pc port 5432`.
std::string ArchiveName(const ArchiveSettings& settings);

}  // namespace tempovik
