// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tempovik {

// Part of the settings file could not be read: what it was and where the file as it was
// has been kept.
struct UnreadSettings {
  // Which lines could not be read and why, one per line, e.g.
  // "line 3 in [Configuration]: not UTF-8 text".
  std::string what;
  // Where the file as it was is kept.
  std::string kept_as;
  // Why it could not be kept there, in the system's words; empty when it was.
  std::string not_kept_because;
};

// Why the settings file could not be written.
struct SettingsWriteFailure {
  // The file or folder that the system refused.
  std::string path;
  // In the system's words, e.g. "Permission denied", "Read-only file system".
  std::string reason;
  // When the folder belongs to another user, as after a run with sudo: the command that
  // gives it back, e.g. `sudo chown -R "$USER" ~/.config/tempovik`. Empty otherwise.
  std::string give_back_command;
};

// The settings file, one section of key=value lines per name in brackets.
class SettingsFile {
 public:
  virtual ~SettingsFile() = default;

  // Reads the file anew. The sections that read whole give their values; the others, like
  // a file that cannot be read at all, give the defaults. When part of the file could not
  // be read, the file as it was is kept beside it and the result says what happened.
  virtual std::optional<UnreadSettings> Open() = 0;
  // The value of `key` in `section` as last opened (the file is opened first when it has
  // not been), or `default_value` when either is absent or did not read.
  virtual std::string ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) = 0;
  // Takes effect in the file only at `Commit`.
  virtual void WriteString(std::string_view section, std::string_view key,
                           std::string_view value) = 0;
  // Puts every written value into the file in one step; the sections it does not write
  // stay as they are. Nothing when written; otherwise why not, and the file then keeps
  // all of its previous content. The values written are used up either way.
  virtual std::optional<SettingsWriteFailure> Commit() = 0;
  // The name the operator knows the file by, for messages.
  virtual std::string FileName() const = 0;
};

}  // namespace tempovik
