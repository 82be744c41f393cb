// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/ini_settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/startup/settings_schema.h"

namespace tempovik {
namespace {

constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

QString FromBytes(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text) { return text.toUtf8().toStdString(); }

// The file as found on disk.
struct FileOnDisk {
  enum class State {
    Missing,
    Read,        // `bytes` holds it whole
    Unreadable,  // `why` says why; `in_the_way` when it is a folder or another non-file
  };
  State state = State::Missing;
  std::string bytes;
  std::string why;
  bool in_the_way = false;
  qint64 size = 0;
  QDateTime modified;
};

FileOnDisk ReadFileOnDisk(const QString& path) {
  FileOnDisk found;
  const QFileInfo info(path);
  if (!info.exists()) return found;
  found.size = info.size();
  found.modified = info.lastModified();
  found.state = FileOnDisk::State::Unreadable;
  if (info.isDir()) {
    found.why = "is a folder";
    found.in_the_way = true;
    return found;
  }
  if (!info.isFile()) {
    // A pipe or a device could block or never end.
    found.why = "is not a regular file";
    found.in_the_way = true;
    return found;
  }
  if (info.size() > kMaxFileBytes) {
    found.why = "is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB";
    return found;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    found.why = ToBytes(file.errorString());
    return found;
  }
  const QByteArray bytes = file.read(kMaxFileBytes + 1);
  if (file.error() != QFileDevice::NoError) {
    found.why = ToBytes(file.errorString());
    return found;
  }
  if (bytes.size() > kMaxFileBytes) {
    found.why = "is larger than " + std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB";
    return found;
  }
  found.state = FileOnDisk::State::Read;
  found.bytes = bytes.toStdString();
  return found;
}

// Keeps the file at `path` as `kept_path`, replacing an older copy: a file is copied, so
// that it stays where it is until a clean one replaces it; a folder or another non-file is
// moved out of the way. Nothing when kept; otherwise why not.
std::optional<std::string> Keep(const QString& path, const QString& kept_path, bool move) {
  namespace fs = std::filesystem;
  const fs::path from(path.toStdString());
  const fs::path to(kept_path.toStdString());
  std::error_code error;
  if (!move) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    return error ? std::optional(error.message()) : std::nullopt;
  }
  // A folder replaces only an empty folder: an older copy that is a file goes first.
  if (fs::is_symlink(fs::symlink_status(to)) || fs::is_regular_file(fs::symlink_status(to))) {
    fs::remove(to, error);
  }
  if (!error) fs::rename(from, to, error);
  return error ? std::optional(error.message()) : std::nullopt;
}

// Why the system would refuse writing to `path`, a folder or a file; nothing when it would
// not.
std::optional<std::string> WriteRefusal(const QString& path) {
  const QByteArray name = path.toLocal8Bit();
  const int mode = QFileInfo(path).isDir() ? W_OK | X_OK : W_OK;
  if (::access(name.constData(), mode) == 0) return std::nullopt;
  return std::generic_category().message(errno);
}

// `path` for the shell: as it is when it holds only characters the shell takes literally,
// else in single quotes.
std::string ShellWord(const std::string& path) {
  const bool plain = std::all_of(path.begin(), path.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("._/+-", c) != nullptr;
  });
  if (plain) return path;
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The folder that refuses the settings file: `folder`, or when it is missing the nearest
// folder above it that exists.
QString RefusingFolder(QString folder) {
  while (!QFileInfo::exists(folder) && !QDir(folder).isRoot()) {
    folder = QFileInfo(folder).path();
  }
  return folder;
}

// When `folder` inside the home folder cannot be written because it belongs to another
// user (as after a run with sudo): the command that gives it back. Never for a folder
// outside the home folder, which may well belong to the system.
std::string GiveBackCommand(const QString& folder) {
  struct stat status {};
  if (::stat(folder.toLocal8Bit().constData(), &status) != 0 || status.st_uid == ::geteuid()) {
    return {};
  }
  if (::access(folder.toLocal8Bit().constData(), W_OK | X_OK) == 0 || errno != EACCES) return {};
  const QString home = QDir::homePath();
  const QString inside = QDir(home).relativeFilePath(folder);
  if (!QDir::isAbsolutePath(folder) || inside.isEmpty() || inside == "." ||
      inside.startsWith("..") || QDir::isAbsolutePath(inside)) {
    return {};
  }
  return "sudo chown -R \"$USER\" ~/" + ShellWord(ToBytes(inside));
}

}  // namespace

IniSettingsFile::IniSettingsFile(QString path)
    : path_(std::move(path)), kept_path_(path_ + ".bad") {}

IniSettingsFile::~IniSettingsFile() = default;

QString IniSettingsFile::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/tempovik/" +
         FromBytes(kSettingsFileName);
}

IniText IniSettingsFile::Load(std::optional<UnreadSettings>* unread) {
  const FileOnDisk found = ReadFileOnDisk(path_);
  IniText text;
  std::string what;
  if (found.state == FileOnDisk::State::Read) {
    text = IniText::Parse(found.bytes);
    if (!text.ReadWhole()) what = text.Faults();
  } else if (found.state == FileOnDisk::State::Unreadable) {
    what = FileName() + (found.why.starts_with("is ") ? " " : ": ") + found.why;
  }
  if (what.empty() || unread == nullptr) return text;

  UnreadSettings report{.what = what,
                        .kept_as = ToBytes(QDir::toNativeSeparators(kept_path_)),
                        .not_kept_because = {}};
  const auto signature = std::pair(found.size, found.modified);
  // The same unreadable file is kept once, however often it is read.
  if (kept_ != signature) {
    if (const auto not_kept = Keep(path_, kept_path_, found.in_the_way)) {
      report.not_kept_because = *not_kept;
    } else {
      kept_ = signature;
    }
  }
  *unread = std::move(report);
  return text;
}

const IniText& IniSettingsFile::Text() {
  if (!text_) text_ = std::make_unique<IniText>(Load(nullptr));
  return *text_;
}

std::optional<UnreadSettings> IniSettingsFile::Open() {
  std::optional<UnreadSettings> unread;
  text_ = std::make_unique<IniText>(Load(&unread));
  return unread;
}

std::string IniSettingsFile::ReadString(std::string_view section, std::string_view key,
                                        std::string_view default_value) {
  return Text().Value(section, key).value_or(std::string(default_value));
}

void IniSettingsFile::WriteString(std::string_view section, std::string_view key,
                                  std::string_view value) {
  pending_.emplace_back(section, key, value);
}

std::optional<SettingsWriteFailure> IniSettingsFile::Commit() {
  // Written over the file as it is now, so that what was changed in it meanwhile stays.
  // A file that reads no better than at the start is not kept again.
  std::optional<UnreadSettings> unread;
  IniText text = Load(&unread);
  for (const auto& [section, key, value] : pending_) text.SetValue(section, key, value);
  pending_.clear();

  const QString folder = QFileInfo(path_).path();
  std::error_code made;
  std::filesystem::create_directories(folder.toStdString(), made);
  const auto failure = [](const QString& refused, std::string reason) {
    return SettingsWriteFailure{.path = ToBytes(QDir::toNativeSeparators(refused)),
                                .reason = std::move(reason),
                                .give_back_command = GiveBackCommand(RefusingFolder(refused))};
  };
  if (made) return failure(folder, made.message());

  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) {
    // QSaveFile says in words of its own that an existing file is not writable; the
    // system's reason is the folder's, or else the file's.
    if (const auto reason = WriteRefusal(folder)) return failure(folder, *reason);
    if (QFileInfo::exists(path_)) {
      if (const auto reason = WriteRefusal(path_)) return failure(path_, *reason);
    }
    return failure(QFileInfo(path_).isDir() ? path_ : folder, ToBytes(file.errorString()));
  }
  // A write may take only part of the bytes (a full disk, a file size limit) and report
  // no error; the next write tells why. Uncommitted, the temporary file is thrown away.
  const std::string bytes = text.Bytes();
  const auto size = static_cast<qint64>(bytes.size());
  qint64 written = 0;
  for (qint64 taken = 0; written < size; written += taken) {
    taken = file.write(bytes.data() + written, size - written);
    if (taken <= 0) break;
  }
  if (written < size || !file.commit()) {
    return SettingsWriteFailure{
        .path = FileName(), .reason = ToBytes(file.errorString()), .give_back_command = {}};
  }
  text_ = std::make_unique<IniText>(std::move(text));
  return std::nullopt;
}

std::string IniSettingsFile::FileName() const { return ToBytes(QDir::toNativeSeparators(path_)); }

ProcessWorkingDirectory::ProcessWorkingDirectory(QString base) : base_(std::move(base)) {}

bool ProcessWorkingDirectory::Enter(std::string_view path) {
  return QDir::setCurrent(Resolve(path));
}

std::optional<std::string> ProcessWorkingDirectory::CreateOneLevel(std::string_view path) {
  const std::filesystem::path folder(Resolve(path).toStdString());
  std::error_code error;
  if (std::filesystem::create_directory(folder, error)) return std::nullopt;
  if (error && error != std::errc::file_exists) return error.message();
  // The name is taken: by a file, or by a folder that cannot be entered. Entering it again
  // gives the reason that helps.
  std::error_code entering;
  std::filesystem::current_path(folder, entering);
  if (!entering) return std::nullopt;
  return entering.message();
}

QString ProcessWorkingDirectory::Resolve(std::string_view path) const {
  return QDir(base_).absoluteFilePath(FromBytes(path));
}

}  // namespace tempovik
