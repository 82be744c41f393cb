// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/archive_location.h"

#include "core/archive_settings.h"
#include "qt/sql_archive.h"

namespace tempovik {

// Turns the archive settings into one line of text without opening the archive: its name, or the
// settings' error in its place.
std::string ArchiveLocation(SettingsFile& settings) {
  const Result<ArchiveSettings> archive = ReadArchiveSettings(settings, SqlArchive::DefaultFile());
  return archive.ok() ? ArchiveName(archive.value()) : archive.error();
}

}  // namespace tempovik
