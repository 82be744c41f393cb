// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/command_words.h"

#include <algorithm>

namespace tempovik {

// Walks the arguments once and stops as soon as `count` words are found; the result is shorter
// when they run out. Its views point into the strings of `arguments`, which must outlive it.
std::vector<std::string_view> LeadingCommandWords(std::span<const std::string> arguments,
                                                  std::span<const std::string_view> taking_values,
                                                  std::size_t count) {
  std::vector<std::string_view> words;
  bool value_follows = false;
  for (const std::string& argument : arguments) {
    if (words.size() == count) break;
    if (value_follows) {
      value_follows = false;
      continue;
    }
    if (argument.starts_with('-')) {
      // Only an exact match makes the next argument a value: "--format=csv" matches nothing, so
      // the word after it still counts.
      value_follows =
          std::find(taking_values.begin(), taking_values.end(), argument) != taking_values.end();
      continue;
    }
    words.push_back(argument);
  }
  return words;
}

}  // namespace tempovik
