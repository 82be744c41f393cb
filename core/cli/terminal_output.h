// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "core/ports/record_sink.h"
#include "core/ports/text_sink.h"

namespace tempovik {

// Record lines onto a terminal: the logger's control characters in them are escaped
// (`\x1b`), so that a record cannot move the cursor, clear the screen or retitle the
// window; the TABs between the fields stay. A file or pipe gets the lines as they are.
class TerminalRecordSink : public RecordSink {
 public:
  explicit TerminalRecordSink(RecordSink& terminal) : terminal_(terminal) {}

  bool WriteLine(std::string_view line) override;
  bool Finish(bool keep) override { return terminal_.Finish(keep); }
  std::string FailureReason() const override { return terminal_.FailureReason(); }
  std::string Name() const override { return terminal_.Name(); }

 private:
  RecordSink& terminal_;
};

// CSV onto a terminal: the control characters in its fields are escaped, its rows still end
// in CR LF. It is handed whole rows, as CsvExport writes them.
class TerminalCsvSink : public TextSink {
 public:
  explicit TerminalCsvSink(TextSink& terminal) : terminal_(terminal) {}

  bool Write(std::string_view rows) override;

 private:
  TextSink& terminal_;
};

}  // namespace tempovik
