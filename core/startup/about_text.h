// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tempovik {

// The text of the window's About box: the program and its version, the Qt library it runs
// on, and where the read-outs are archived.
std::string AboutText(std::string_view version, std::string_view qt_version,
                      std::string_view archive_location);

}  // namespace tempovik
