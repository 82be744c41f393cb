#pragma once

#include <string_view>

namespace tempovik {

// The process's current directory.
class WorkingDirectory {
 public:
  virtual ~WorkingDirectory() = default;

  // Makes `path` the current directory; false when it cannot be entered.
  virtual bool Enter(std::string_view path) = 0;
  // Creates the last level of `path`; its parent must exist. False when not created.
  virtual bool CreateOneLevel(std::string_view path) = 0;
};

}  // namespace tempovik
