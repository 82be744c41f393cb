// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/archive_status_line.h"

namespace tempovik {
namespace {

constexpr std::string_view kNoticeSeparator = " \xe2\x80\x94 ";  // an em dash, in UTF-8

}  // namespace

void ArchiveStatusLine::ArchivingFailed(std::string_view message) {
  failure_ = std::string(message);
  SetCaption(Label::Label1, status_);
}

void ArchiveStatusLine::LoggerClockOff(std::string_view message) {
  window_.SetCaption(Label::Label1, message);
}

void ArchiveStatusLine::ReadoutStarted(const ReadoutStart&) { failure_.reset(); }

void ArchiveStatusLine::SetCaption(Label label, std::string_view text) {
  if (label != Label::Label1) {
    window_.SetCaption(label, text);
    return;
  }
  // `text` may be `status_` itself (a failure shows the status again): only `status_` is
  // read after it is replaced.
  status_ = std::string(text);
  if (!failure_) {
    window_.SetCaption(label, status_);
    return;
  }
  // A blank status shows the failure alone.
  std::string shown = status_.find_first_not_of(' ') == std::string::npos
                          ? std::string()
                          : std::string(status_).append(kNoticeSeparator);
  shown.append(*failure_);
  window_.SetCaption(label, shown);
}

}  // namespace tempovik
