// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/startup/about_text.h"

namespace tempovik {

// Joins fixed wording and the three arguments into one text with line breaks. The arguments go in
// exactly as given, so an empty one leaves its place blank.
std::string AboutText(std::string_view version, std::string_view qt_version,
                      std::string_view archive_location) {
  std::string text = "tempovik ";
  text.append(version).append("\nReads a Tempovik temperature data logger over a serial line.\n\n");
  text.append("Qt ").append(qt_version).append("\n");
  text.append("Archive: ").append(archive_location).append("\n\n");
  text.append("Licensed under the GNU General Public License, version 3 or later.");
  return text;
}

}  // namespace tempovik
