// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/sqlite_file_access.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tempovik {
namespace {

// Tests whether an archive can be written by asking access() about each path in turn, and turns
// the first refusal into a message for the user. SqliteWriteRefusal chooses the paths and their
// order, WriteRefusal tests one of them, and Refusal picks wording and remedy from the errno it is
// handed. Nothing is opened, created or changed on the way.
bool Exists(const std::string& path) {
  struct stat facts {};
  return ::lstat(path.c_str(), &facts) == 0;
}

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  // A bare name such as a.db lies in the current folder. For /a.db the slash is at 0, where
  // substr(0, 0) would give an empty path instead of the root.
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

// `path` as one word of a shell command.
std::string ShellQuoted(const std::string& path) {
  std::string quoted = "'";
  for (const char c : path) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
      // escaped quote and opens it again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string OwnerName(uid_t owner) {
  const passwd* entry = ::getpwuid(owner);
  return entry != nullptr ? std::string(entry->pw_name) : std::to_string(owner);
}

// Why `path` cannot be written (`error` from access()) and what fixes it. `subject` names
// it in the message; `purpose` says what SQLite needs it for, if that is not plain.
std::string Refusal(const std::string& path, int error, const std::string& subject,
                    const std::string& purpose) {
  // The bracket opened here is closed by whichever branch below is taken.
  std::string text = subject + " cannot be written (" + std::strerror(error);
  std::string fix;
  struct stat facts {};
  // These two errors are handled before the owner and mode, because neither chown nor chmod can
  // cure them.
  if (error == EROFS) {
    text += ": its file system is mounted read-only)";
    fix =
        "Mount it read-write, or name an archive file elsewhere as File= in the settings "
        "file's section [Archive].";
  } else if (error == EPERM) {
    text += ": it is marked immutable)";
    fix = "To fix it: sudo chattr -i " + ShellQuoted(path) + ".";
  } else if (::stat(path.c_str(), &facts) == 0) {
    char mode[8];
    // The mask drops the file type and keeps the permission bits: 0100444 is shown as 0444.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(facts.st_mode & 07777));
    text += ": owner " + OwnerName(facts.st_uid) + ", mode " + mode + ")";
    fix = "To fix it: ";
    if (facts.st_uid != ::geteuid()) {
      fix += "sudo chown \"$USER\" " + ShellQuoted(path);
      // A new owner still needs the write bit: mode 0444 adds the chmod, mode 0644 does not.
      if ((facts.st_mode & S_IWUSR) == 0) fix += " && chmod u+w " + ShellQuoted(path);
    } else {
      fix += "chmod u+w " + ShellQuoted(path);
    }
    fix += ".";
  } else {
    text += ")";
  }
  text += purpose + ".";
  return fix.empty() ? text : text + " " + fix;
}

std::optional<std::string> WriteRefusal(const std::string& path, const std::string& subject,
                                        const std::string& purpose = {}) {
  if (::access(path.c_str(), W_OK) == 0) return std::nullopt;
  // errno is passed on straight after the failed access(), before another call can change it.
  return Refusal(path, errno, subject, purpose);
}

}  // namespace

std::string WalFileOf(const std::string& file) { return file + "-wal"; }
std::string ShmFileOf(const std::string& file) { return file + "-shm"; }

std::optional<std::string> SqliteWriteRefusal(const std::string& file) {
  if (!Exists(file)) return std::nullopt;
  if (auto refused = WriteRefusal(file, "the archive file " + file)) return refused;
  bool companion_missing = false;
  const std::pair<std::string, std::string> companions[] = {
      {WalFileOf(file), "the archive's write-ahead log "},
      {ShmFileOf(file), "the archive's shared-memory index "},
  };
  for (const auto& [companion, what] : companions) {
    if (!Exists(companion)) {
      // One absent companion is enough to make the folder matter, but a present one that refuses
      // is reported first.
      companion_missing = true;
    } else if (auto refused = WriteRefusal(companion, what + companion)) {
      return refused;
    }
  }
  if (!companion_missing) return std::nullopt;
  const std::string folder = FolderOf(file);
  return WriteRefusal(folder, "the folder " + folder,
                      ", where SQLite makes the archive file's -wal and -shm files to write it");
}

}  // namespace tempovik
