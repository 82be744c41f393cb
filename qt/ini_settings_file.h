#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/startup.h"

namespace tempovik {

// The settings file "KVT.INI" in the ini format, read and written through QSettings.
// Section and key names match without regard to letter case, as in hand-edited files;
// an existing spelling is kept when the key is written back.
class IniSettingsFile : public SettingsFile {
 public:
  explicit IniSettingsFile(QString path);

  // $XDG_CONFIG_HOME/tempovik/KVT.INI, by default ~/.config/tempovik/KVT.INI.
  static QString DefaultPath();

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) override;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
  // QSettings writes through a temporary file that replaces the old one, so a failed
  // write leaves the previous file whole. The values written are used up either way.
  bool Commit() override;
  std::string FileName() const override;

 private:
  QString path_;
  std::vector<std::tuple<std::string, std::string, std::string>> pending_;
};

// The process's current directory. Relative paths resolve against the directory the
// program started in, so entering one again never nests it deeper.
class ProcessWorkingDirectory : public WorkingDirectory {
 public:
  explicit ProcessWorkingDirectory(QString base);

  bool Enter(std::string_view path) override;
  bool CreateOneLevel(std::string_view path) override;

 private:
  QString Resolve(std::string_view path) const;

  QString base_;
};

}  // namespace tempovik
