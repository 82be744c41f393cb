// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/ini_settings_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tempovik {

// The lines of an ini file by section, as read; see IniSettingsFile for what reads whole.
class IniText {
 public:
  static IniText Parse(std::string_view bytes);

  bool ReadWhole() const;
  // The first unreadable line of each section that did not read, one per line.
  std::string Faults() const;

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  // The sections that read whole, lines ending in LF.
  std::string Bytes() const;

 private:
  struct Section {
    std::string name;                // empty for the lines before the first header
    std::vector<std::string> lines;  // as read, without LF; the header first when there is one
    std::string fault;               // the first line that did not read; empty when whole
  };

  std::vector<Section> sections_;
};

namespace {

constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxLineBytes = 16 * 1024;
constexpr std::size_t kMaxFaultsListed = 5;

QString FromBytes(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text) { return text.toUtf8().toStdString(); }

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool IsUtf8(std::string_view text) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  [[maybe_unused]] const QString decoded =
      decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
  return !decoder.hasError();
}

void AppendUtf8(std::string& out, char32_t code) { out += ToBytes(QString::fromUcs4(&code, 1)); }

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The text of a value as written after "=": plain, or in double quotes, with the backslash
// escapes \\ \" \' \? \a \b \f \n \r \t \v \xHHHH and \OOO; a leading "@@" stands for "@".
// Nothing, with `fault` set, when it is none of these.
std::optional<std::string> DecodeValue(std::string_view raw, std::string& fault) {
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == raw.size()) {
      fault = "ends in a backslash";
      return std::nullopt;
    }
    const char escaped = raw[i];
    switch (escaped) {
      case '\\':
      case '"':
      case '\'':
      case '?':
        out += escaped;
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x': {
        char32_t code = 0;
        std::size_t digits = 0;
        while (digits < 4 && i + 1 < raw.size() && IsHexDigit(raw[i + 1])) {
          const char d = raw[++i];
          const int v = d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10;
          code = code * 16 + static_cast<char32_t>(v);
          ++digits;
        }
        if (digits == 0 || code == 0) {
          fault = "has \\x without a character code";
          return std::nullopt;
        }
        AppendUtf8(out, code);
        break;
      }
      default:
        if (escaped >= '1' && escaped <= '7') {
          char32_t code = static_cast<char32_t>(escaped - '0');
          for (int digits = 1;
               digits < 3 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7';
               ++digits) {
            code = code * 8 + static_cast<char32_t>(raw[++i] - '0');
          }
          AppendUtf8(out, code);
          break;
        }
        fault = std::string("has \\") + escaped + ", which is no escape (write \\\\ for \\)";
        return std::nullopt;
    }
  }
  if (quoted) {
    fault = "has a quote that is not closed";
    return std::nullopt;
  }
  if (out.starts_with("@@")) out.erase(0, 1);
  return out;
}

// `value` as DecodeValue reads it back: quoted when it holds ";", "," or "=" or starts or
// ends with a space, backslashes, quotes and control characters escaped.
std::string EncodeValue(std::string_view value) {
  // Texts from the window are UTF-8; anything else would make the file unreadable.
  const std::string text = IsUtf8(value) ? std::string(value) : ToBytes(FromBytes(value));
  const bool needs_quotes = text.find_first_of(";,=") != std::string::npos ||
                            (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  std::string out = needs_quotes ? "\"" : "";
  if (text.starts_with('@')) out += '@';
  bool escape_hex_digit = false;
  for (const char c : text) {
    if (escape_hex_digit && IsHexDigit(c)) {
      out += "\\x" + QByteArray::number(static_cast<int>(c), 16).toStdString();
      continue;
    }
    escape_hex_digit = false;
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if ((c >= '\0' && c < ' ') || c == '\x7f') {
          out += "\\x" + QByteArray::number(static_cast<int>(c), 16).toStdString();
          escape_hex_digit = true;
        } else {
          out += c;
        }
    }
  }
  if (needs_quotes) out += '"';
  return out;
}

enum class LineKind { Blank, Comment, Header, Key };

struct LineRead {
  LineKind kind = LineKind::Blank;
  std::string name;   // the section's or the key's
  std::string value;  // the key's, decoded
  std::string fault;  // why the line did not read; empty when it did
};

// One line of the file, without its LF; a CR before the LF is allowed.
LineRead ReadLine(std::string_view line) {
  LineRead read;
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() > kMaxLineBytes) {
    read.fault = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
    return read;
  }
  if (line.find('\0') != std::string_view::npos) {
    read.fault = "holds a NUL byte";
    return read;
  }
  if (!IsUtf8(line)) {
    read.fault = "not UTF-8 text";
    return read;
  }
  if (std::any_of(line.begin(), line.end(),
                  [](char c) { return (c >= '\0' && c < ' ' && c != '\t') || c == '\x7f'; })) {
    read.fault = "holds control characters";
    return read;
  }
  const std::string_view text = Trimmed(line);
  if (text.empty()) return read;
  if (text.front() == ';' || text.front() == '#') {
    read.kind = LineKind::Comment;
    return read;
  }
  if (text.front() == '[') {
    read.kind = LineKind::Header;
    if (text.back() != ']' || text.size() < 2) {
      read.fault = "has no ] after the section name";
      return read;
    }
    read.name = std::string(Trimmed(text.substr(1, text.size() - 2)));
    if (read.name.empty()) read.fault = "names no section";
    return read;
  }
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) {
    read.fault = "is neither key=value, [section] nor a ; comment";
    return read;
  }
  read.kind = LineKind::Key;
  read.name = std::string(Trimmed(text.substr(0, equals)));
  if (read.name.empty()) {
    read.fault = "has no key before =";
    return read;
  }
  if (auto value = DecodeValue(Trimmed(text.substr(equals + 1)), read.fault)) {
    read.value = std::move(*value);
  }
  return read;
}

}  // namespace

IniText IniText::Parse(std::string_view bytes) {
  IniText parsed;
  // Editors on other systems may start the file with a byte order mark.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  parsed.sections_.emplace_back();
  std::size_t number = 0;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    ++number;

    const LineRead read = ReadLine(line);
    if (read.fault.empty() && read.kind == LineKind::Header) {
      parsed.sections_.push_back(Section{.name = read.name, .lines = {}, .fault = {}});
    }
    Section& section = parsed.sections_.back();
    if (!read.fault.empty() && section.fault.empty()) {
      section.fault = "line " + std::to_string(number) +
                      (section.name.empty() ? "" : " in [" + section.name + "]") + ": " +
                      read.fault;
    }
    section.lines.emplace_back(line);
  }
  return parsed;
}

bool IniText::ReadWhole() const {
  return std::all_of(sections_.begin(), sections_.end(),
                     [](const Section& section) { return section.fault.empty(); });
}

std::string IniText::Faults() const {
  std::string faults;
  std::size_t listed = 0;
  std::size_t more = 0;
  for (const Section& section : sections_) {
    if (section.fault.empty()) continue;
    if (listed == kMaxFaultsListed) {
      ++more;
      continue;
    }
    if (!faults.empty()) faults += '\n';
    faults += section.fault;
    ++listed;
  }
  if (more > 0) faults += "\nand " + std::to_string(more) + " more sections";
  return faults;
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  for (const Section& candidate : sections_) {
    if (!candidate.fault.empty() || candidate.name.empty() || !SameName(candidate.name, section)) {
      continue;
    }
    for (const std::string& line : candidate.lines) {
      LineRead read = ReadLine(line);
      if (read.kind == LineKind::Key && SameName(read.name, key)) return std::move(read.value);
    }
  }
  return std::nullopt;
}

void IniText::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  Section* target = nullptr;
  for (Section& candidate : sections_) {
    if (!candidate.fault.empty() || candidate.name.empty() || !SameName(candidate.name, section)) {
      continue;
    }
    if (target == nullptr) target = &candidate;
    for (std::string& line : candidate.lines) {
      const LineRead read = ReadLine(line);
      if (read.kind != LineKind::Key || !SameName(read.name, key)) continue;
      // The key keeps its spelling and the line its ending.
      line = read.name + "=" + EncodeValue(value) + (line.ends_with('\r') ? "\r" : "");
      return;
    }
  }
  const std::string line = std::string(key) + "=" + EncodeValue(value);
  if (target != nullptr) {
    // After the section's last line that is not blank, so that a blank line that parts it
    // from the next section stays where it is.
    auto last = target->lines.end();
    while (last != target->lines.begin() + 1 && Trimmed(*(last - 1)).empty()) --last;
    target->lines.insert(last, line);
    return;
  }
  const std::string bytes = Bytes();
  Section added{.name = std::string(section), .lines = {}, .fault = {}};
  // A blank line parts the new section from the one before.
  if (!bytes.empty() && !bytes.ends_with("\n\n")) added.lines.emplace_back();
  added.lines.push_back("[" + std::string(section) + "]");
  added.lines.push_back(line);
  sections_.push_back(std::move(added));
}

std::string IniText::Bytes() const {
  std::string bytes;
  for (const Section& section : sections_) {
    if (!section.fault.empty()) continue;
    for (const std::string& line : section.lines) bytes += line + "\n";
  }
  return bytes;
}

namespace {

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
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/tempovik/KVT.INI";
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
