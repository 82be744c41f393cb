// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace tempovik {

// Where an export writes its text, piece by piece, so that a long export never holds all of
// it. The Qt side writes to a QSaveFile and commits it when the export has ended well.
class TextSink {
 public:
  virtual ~TextSink() = default;

  // Writes all of `text`; false when it could not, and the export stops.
  virtual bool Write(std::string_view text) = 0;
};

}  // namespace tempovik
