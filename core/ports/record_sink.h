// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tempovik {

// Where the command-line program puts the record lines: a file or standard output.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // Writes `line` (the notepad's Latin-1 bytes) and CR LF, as the window's Save As does.
  // False when the write failed.
  virtual bool WriteLine(std::string_view line) = 0;
  // Ends the output. With `keep` false a file is left as it was before the run. False when
  // what was kept could not be put in place.
  virtual bool Finish(bool keep) = 0;
  // The system's reason for the last failure.
  virtual std::string FailureReason() const = 0;
  // "standard output" or the file's path (UTF-8), for messages.
  virtual std::string Name() const = 0;
};

}  // namespace tempovik
