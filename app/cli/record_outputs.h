// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "core/dialogue/dialogue_events.h"
#include "core/ports/record_sink.h"
#include "core/ports/text_sink.h"
#include "core/records/csv_export.h"
#include "qt/output_file.h"

namespace tempovik {

// The record lines into a file that is replaced in one step when the run ends: until then
// they go to a temporary file beside it, so that an existing file stays whole until there
// is something to put in its place.
class FileRecordSink : public RecordSink, public TextSink {
 public:
  explicit FileRecordSink(const QString& path);

  // Creates the temporary file; false when the folder does not let it.
  bool Open();

  bool WriteLine(std::string_view line) override;
  // The bytes as they are.
  bool Write(std::string_view bytes) override;
  bool Finish(bool keep) override;
  std::string FailureReason() const override { return reason_.toStdString(); }
  std::string Name() const override { return file_.fileName().toStdString(); }

 private:
  OutputFile file_;
  QString reason_;
};

// The record lines onto standard output, each as soon as it is final.
class StandardOutputSink : public RecordSink, public TextSink {
 public:
  bool WriteLine(std::string_view line) override;
  bool Write(std::string_view bytes) override;
  bool Finish(bool) override { return true; }
  std::string FailureReason() const override { return reason_; }
  std::string Name() const override { return "standard output"; }

 private:
  std::string reason_;
};

// The records as CSV rows instead of the notepad's lines, made from the read-out's events:
// each row goes to `bytes` as its record is reported, and the lines handed over are left
// out. Add it to the read-out's events before the run that hands it the lines, so that a
// row that could not be written fails the next line.
class CsvRecordSink : public RecordSink, public DialogueListener {
 public:
  // `output` names the output and ends it; `bytes` writes to it. Both must outlive this.
  // With `profile_of`, the rows have the verdict column (see CsvExport).
  CsvRecordSink(RecordSink& output, TextSink& bytes, CsvConvention convention,
                ProfileOfLogger profile_of = {});

  bool WriteLine(std::string_view) override { return !failed_; }
  bool Finish(bool keep) override;
  std::string FailureReason() const override { return output_.FailureReason(); }
  std::string Name() const override { return output_.Name(); }

  void OnEvent(const DialogueEvent& event) override;

 private:
  void AddRow(const RecordRead& record);

  RecordSink& output_;
  CsvExport csv_;
  std::string serial_number_;
  std::int64_t readout_utc_ms_ = 0;
  bool failed_ = false;
};

}  // namespace tempovik
