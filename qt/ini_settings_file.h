// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/ports/settings_file.h"
#include "core/ports/working_directory.h"
#include "core/startup/ini_text.h"

namespace tempovik {

// The settings file "KVT.INI" on disk, read and written as an `IniText`.
//
// A file with a section that does not read, a folder or anything else in its place, or one
// larger than 4 MiB, is kept as it was beside it ("KVT.INI.bad") and written anew at the
// next commit from the sections that did read, with the values written.
class IniSettingsFile : public SettingsFile {
 public:
  explicit IniSettingsFile(QString path);
  ~IniSettingsFile() override;
  IniSettingsFile(const IniSettingsFile&) = delete;
  IniSettingsFile& operator=(const IniSettingsFile&) = delete;

  // $XDG_CONFIG_HOME/tempovik/KVT.INI, by default ~/.config/tempovik/KVT.INI.
  static QString DefaultPath();

  std::optional<UnreadSettings> Open() override;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) override;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
  // Reads the file as it is now, sets the values written in it and puts it in place through
  // a temporary file that is flushed to disk and renamed over the old one.
  std::optional<SettingsWriteFailure> Commit() override;
  std::string FileName() const override;

 private:
  // The file as it is on disk; sets `unread` when part of it could not be read.
  IniText Load(std::optional<UnreadSettings>* unread);
  const IniText& Text();

  QString path_;
  QString kept_path_;
  std::unique_ptr<IniText> text_;
  std::vector<std::tuple<std::string, std::string, std::string>> pending_;
  // The size and time of the unreadable file last kept, so that each is kept once.
  std::optional<std::pair<qint64, QDateTime>> kept_;
};

// The process's current directory. Relative paths resolve against the directory the
// program started in, so entering one again never nests it deeper.
class ProcessWorkingDirectory : public WorkingDirectory {
 public:
  explicit ProcessWorkingDirectory(QString base);

  bool Enter(std::string_view path) override;
  std::optional<std::string> CreateOneLevel(std::string_view path) override;

 private:
  QString Resolve(std::string_view path) const;

  QString base_;
};

}  // namespace tempovik
