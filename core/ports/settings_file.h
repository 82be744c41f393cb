#pragma once

#include <string>
#include <string_view>

namespace tempovik {

// The settings file, one section of key=value lines per name in brackets.
class SettingsFile {
 public:
  virtual ~SettingsFile() = default;

  // The value of `key` in `section`, or `default_value` when either is absent.
  virtual std::string ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) = 0;
  // Takes effect in the file only at `Commit`.
  virtual void WriteString(std::string_view section, std::string_view key,
                           std::string_view value) = 0;
  // Puts every written value into the file in one step. False when the file could not be
  // written; the file then keeps all of its previous content.
  virtual bool Commit() = 0;
  // The name the operator knows the file by, for messages.
  virtual std::string FileName() const = 0;
};

}  // namespace tempovik
