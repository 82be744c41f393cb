// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive/archive_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/recording_fakes.h"

namespace tempovik {
namespace {

// Checks how the keys of the settings file's [Archive] section turn into ArchiveSettings, or into
// an error that says what to write instead. Each test hands bare keys to Read, which puts them in
// a fake settings file and returns the Result. The tests then compare the archive's name, the
// separate fields or the start of the error text. They share no settings, since every call of Read
// builds its own file.
constexpr const char* kDefaultFile = "/home/op/.local/share/tempovik/archive.sqlite";

// Callers leave out the section: "Driver" is stored as "Archive/Driver". An empty map adds no key,
// which is how the case without a section is made.
Result<ArchiveSettings> Read(std::map<std::string, std::string> archive_keys) {
  testing::MemorySettingsFile file;
  for (const auto& [key, value] : archive_keys) file.values["Archive/" + key] = value;
  return ReadArchiveSettings(file, kDefaultFile);
}

TEST(ArchiveSettingsTest, ValidSectionsGiveWhereTheArchiveIs) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> keys;
    std::string archive_name;
  };
  // A file archive is named by its bare path, a server by a phrase that leaves out what is not
  // set: with Driver=QPsql alone there is no port or user, and the database falls back to
  // "tempovik".
  const Case cases[] = {
      {"no section: the file in the data folder", {}, kDefaultFile},
      {"empty file: the default", {{"File", ""}}, kDefaultFile},
      {"a file of its own",
       {{"Driver", "QSQLITE"}, {"File", "/srv/lab.sqlite"}},
       "/srv/lab.sqlite"},
      {"driver names in any letter case", {{"Driver", "qsqlite"}}, kDefaultFile},
      {"empty driver: the default", {{"Driver", ""}}, kDefaultFile},
      {"a server, every key",
       {{"Driver", "QPSQL"},
        {"Host", "lab-pc"},
        {"Port", "5433"},
        {"Database", "loggers"},
        {"User", "tech"}},
       R"(PostgreSQL database "loggers" on lab-pc port 5433 as tech)"},
      {"a server on libpq's defaults",
       {{"Driver", "QPsql"}},
       R"(PostgreSQL database "tempovik" on the default server)"},
  };
  for (const Case& c : cases) {
    const Result<ArchiveSettings> settings = Read(c.keys);
    ASSERT_TRUE(settings.ok()) << c.name << ": " << settings.error();
    EXPECT_EQ(ArchiveName(settings.value()), c.archive_name) << c.name;
  }
}

TEST(ArchiveSettingsTest, ServerKeysBecomeConnectionValues) {
  // Database is left out to see its default in the field itself, and File is given to show that it
  // does not make a server section fail.
  const Result<ArchiveSettings> settings = Read({{"Driver", "QPSQL"},
                                                 {"Host", "/run/postgresql"},
                                                 {"Port", "5433"},
                                                 {"User", "tech"},
                                                 {"File", "/ignored.sqlite"}});
  ASSERT_TRUE(settings.ok()) << settings.error();
  EXPECT_EQ(settings.value().driver, ArchiveDriver::Postgres);
  EXPECT_EQ(settings.value().host, "/run/postgresql");
  EXPECT_EQ(settings.value().port, 5433);
  EXPECT_EQ(settings.value().database, "tempovik");
  EXPECT_EQ(settings.value().user, "tech");
}

TEST(ArchiveSettingsTest, WrongValuesAreRefusedWithWhatToWriteInstead) {
  struct Case {
    std::map<std::string, std::string> keys;
    std::string error;
  };
  // Ports 0 and 65536 lie just outside the range, and 54x shows that leading digits are not
  // enough.
  const Case cases[] = {
      {{{"Driver", "QMYSQL"}},
       "Driver=QMYSQL in [Archive] of the settings file KVT.INI names no archive driver tempovik "
       "knows: write Driver=QSQLITE for an archive file on this computer, or Driver=QPSQL for a "
       "PostgreSQL server."},
      {{{"Driver", "SQLITE"}}, "Driver=SQLITE in [Archive]"},
      {{{"File", "archive.sqlite"}},
       "File=archive.sqlite in [Archive] of the settings file KVT.INI is not a full path"},
      {{{"Driver", "QPSQL"}, {"Port", "54x"}},
       "Port=54x in [Archive] of the settings file KVT.INI is not a port number from 1 to 65535."},
      {{{"Driver", "QPSQL"}, {"Port", "0"}}, "Port=0 in [Archive]"},
      {{{"Driver", "QPSQL"}, {"Port", "65536"}}, "Port=65536 in [Archive]"},
      {{{"Driver", "QPSQL"}, {"Port", "-1"}}, "Port=-1 in [Archive]"},
      {{{"Driver", "QPSQL"}, {"Password", "s3cret"}},
       "The archive's password is written in [Archive] of the settings file KVT.INI, which "
       "tempovik does not read. Remove that line and keep the password in ~/.pgpass, in "
       "PGPASSWORD or in a PostgreSQL service file."},
  };
  for (const Case& c : cases) {
    const Result<ArchiveSettings> settings = Read(c.keys);
    ASSERT_FALSE(settings.ok()) << c.error;
    // Only the start is compared, so a row may give as little as "Port=0 in [Archive]".
    EXPECT_TRUE(settings.error().starts_with(c.error)) << settings.error();
    // Other errors quote the value they refuse; the one for Password must not, since its value is
    // a secret.
    EXPECT_EQ(settings.error().find("s3cret"), std::string::npos) << settings.error();
  }
}

}  // namespace
}  // namespace tempovik
