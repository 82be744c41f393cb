#include "qt/ini_settings_file.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace tempovik {
namespace {

QString FromBytes(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text) { return text.toUtf8().toStdString(); }

// The name in `names` that is `wanted`, or failing that equal to it but for letter case;
// `wanted` itself when none is.
QString MatchName(const QStringList& names, const QString& wanted) {
  if (names.contains(wanted)) return wanted;
  for (const QString& name : names) {
    if (name.compare(wanted, Qt::CaseInsensitive) == 0) return name;
  }
  return wanted;
}

// Opens the group of `section` in `settings`; returns the key's name as spelled there.
QString EnterKey(QSettings& settings, std::string_view section, std::string_view key) {
  settings.beginGroup(MatchName(settings.childGroups(), FromBytes(section)));
  return MatchName(settings.childKeys(), FromBytes(key));
}

}  // namespace

IniSettingsFile::IniSettingsFile(QString path) : path_(std::move(path)) {}

QString IniSettingsFile::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/tempovik/KVT.INI";
}

std::string IniSettingsFile::ReadString(std::string_view section, std::string_view key,
                                        std::string_view default_value) {
  QSettings settings(path_, QSettings::IniFormat);
  const QString name = EnterKey(settings, section, key);
  if (!settings.contains(name)) return std::string(default_value);
  const QVariant value = settings.value(name);
  // An unquoted value with commas reads as a list; the program knows only texts.
  if (value.typeId() == QMetaType::QStringList) return ToBytes(value.toStringList().join(','));
  return ToBytes(value.toString());
}

void IniSettingsFile::WriteString(std::string_view section, std::string_view key,
                                  std::string_view value) {
  pending_.emplace_back(section, key, value);
}

bool IniSettingsFile::Commit() {
  QSettings settings(path_, QSettings::IniFormat);
  for (const auto& [section, key, value] : pending_) {
    const QString name = EnterKey(settings, section, key);
    settings.setValue(name, FromBytes(value));
    settings.endGroup();
  }
  pending_.clear();
  settings.sync();
  return settings.status() == QSettings::NoError;
}

std::string IniSettingsFile::FileName() const { return ToBytes(QDir::toNativeSeparators(path_)); }

ProcessWorkingDirectory::ProcessWorkingDirectory(QString base) : base_(std::move(base)) {}

bool ProcessWorkingDirectory::Enter(std::string_view path) {
  return QDir::setCurrent(Resolve(path));
}

bool ProcessWorkingDirectory::CreateOneLevel(std::string_view path) {
  return QDir().mkdir(Resolve(path));
}

QString ProcessWorkingDirectory::Resolve(std::string_view path) const {
  return QDir(base_).absoluteFilePath(FromBytes(path));
}

}  // namespace tempovik
