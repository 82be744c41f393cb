// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tempovik {

// The first `count` words of a command line that are neither options nor the value of one
// of `taking_values` (given as "--option value"), so that a command's own parser can be
// chosen before any parser has run: "archive loggers" of
// "tempovik-cli --format csv archive loggers".
std::vector<std::string_view> LeadingCommandWords(std::span<const std::string> arguments,
                                                  std::span<const std::string_view> taking_values,
                                                  std::size_t count);

}  // namespace tempovik
