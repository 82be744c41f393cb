// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tempovik {

// The process's current directory.
class WorkingDirectory {
 public:
  virtual ~WorkingDirectory() = default;

  // Makes `path` the current directory; false when it cannot be entered.
  virtual bool Enter(std::string_view path) = 0;
  // Creates the last level of `path`; its parent must exist. Nothing when created;
  // otherwise why `path` can be neither created nor entered, in the system's words
  // ("No such file or directory", "Permission denied", "Not a directory").
  virtual std::optional<std::string> CreateOneLevel(std::string_view path) = 0;
};

}  // namespace tempovik
