// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/archive_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tempovik {
namespace {

// Reads where the archive is from the settings file and names that place for messages.
// ReadArchiveSettings refuses a written password first, then chooses the driver and reads only
// that driver's keys, so keys left over from the other one have no effect. The first bad key ends
// the reading with an error. ArchiveName turns finished settings back into text.
constexpr std::string_view kSection = "Archive";

bool SameWord(std::string_view a, std::string_view b) {
  // With both ends given, words of different length are unequal. The casts are needed because
  // toupper is undefined for negative char values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

std::optional<std::int32_t> PortNumber(std::string_view text) {
  std::int32_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Parsing must use up the whole text: "5432x" stops at the x and is refused, while "70000"
  // parses but fails the range.
  if (error != std::errc() || end != text.data() + text.size() || port < 1 || port > 65535) {
    return std::nullopt;
  }
  return port;
}

}  // namespace

Result<ArchiveSettings> ReadArchiveSettings(SettingsFile& settings, std::string_view default_file) {
  const std::string where = "in [Archive] of the settings file " + settings.FileName();
  // Checked before the driver, so it holds for SQLite too. An empty "Password=" passes like a
  // missing one.
  if (!settings.ReadString(kSection, "Password", "").empty()) {
    return Result<ArchiveSettings>::Failed(
        "The archive's password is written " + where +
        ", which tempovik does not read. Remove that line and keep the password in "
        "~/.pgpass, in PGPASSWORD or in a PostgreSQL service file.");
  }

  ArchiveSettings archive;
  const std::string driver = settings.ReadString(kSection, "Driver", "");
  if (driver.empty() || SameWord(driver, "QSQLITE")) {
    archive.driver = ArchiveDriver::Sqlite;
    archive.file = settings.ReadString(kSection, "File", "");
    if (archive.file.empty()) archive.file = std::string(default_file);
    // The default passes the same test, so `default_file` must be a full path and not empty.
    if (archive.file.front() != '/') {
      return Result<ArchiveSettings>::Failed(
          "File=" + archive.file + " " + where +
          " is not a full path: write the archive file's path from /, e.g. "
          "/home/me/tempovik/archive.sqlite.");
    }
    return archive;
  }
  if (SameWord(driver, "QPSQL")) {
    archive.driver = ArchiveDriver::Postgres;
    archive.host = settings.ReadString(kSection, "Host", "");
    const std::string port = settings.ReadString(kSection, "Port", "");
    // A missing port stays unset and leaves the choice to libpq; only a written one can fail.
    if (!port.empty()) {
      archive.port = PortNumber(port);
      if (!archive.port) {
        return Result<ArchiveSettings>::Failed("Port=" + port + " " + where +
                                               " is not a port number from 1 to 65535.");
      }
    }
    archive.database = settings.ReadString(kSection, "Database", archive.database);
    archive.user = settings.ReadString(kSection, "User", "");
    return archive;
  }
  return Result<ArchiveSettings>::Failed(
      "Driver=" + driver + " " + where +
      " names no archive driver tempovik knows: write Driver=QSQLITE for an archive file on "
      "this computer, or Driver=QPSQL for a PostgreSQL server.");
}

std::string ArchiveName(const ArchiveSettings& settings) {
  switch (settings.driver) {
    case ArchiveDriver::Sqlite:
      return settings.file;
    case ArchiveDriver::Postgres: {
      std::string name = "PostgreSQL database \"" + settings.database + "\"";
      name += settings.host.empty() ? " on the default server" : " on " + settings.host;
      // Unset parts are left out, so a host, port 5433 and user "lab" end in "port 5433 as lab".
      if (settings.port) name += " port " + std::to_string(*settings.port);
      if (!settings.user.empty()) name += " as " + settings.user;
      return name;
    }
  }
  return settings.file;
}

}  // namespace tempovik
