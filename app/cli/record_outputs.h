#pragma once

#include <QSaveFile>
#include <QString>

#include "core/ports/record_sink.h"

namespace tempovik {

// The record lines into a file that is replaced in one step when the run ends: until then
// they go to a temporary file beside it, so that an existing file stays whole until there
// is something to put in its place.
class FileRecordSink : public RecordSink {
 public:
  explicit FileRecordSink(const QString& path);

  // Creates the temporary file; false when the folder does not let it.
  bool Open();

  bool WriteLine(std::string_view line) override;
  bool Finish(bool keep) override;
  std::string FailureReason() const override { return reason_.toStdString(); }
  std::string Name() const override { return file_.fileName().toStdString(); }

 private:
  QSaveFile file_;
  QString reason_;
};

// The record lines onto standard output, each as soon as it is final.
class StandardOutputSink : public RecordSink {
 public:
  bool WriteLine(std::string_view line) override;
  bool Finish(bool) override { return true; }
  std::string FailureReason() const override { return reason_; }
  std::string Name() const override { return "standard output"; }

 private:
  std::string reason_;
};

}  // namespace tempovik
