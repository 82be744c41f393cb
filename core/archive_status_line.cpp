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
  status_ = std::string(text);
  if (!failure_) {
    window_.SetCaption(label, text);
    return;
  }
  // A blank status shows the failure alone.
  std::string shown = text.find_first_not_of(' ') == std::string_view::npos
                          ? std::string()
                          : std::string(text).append(kNoticeSeparator);
  shown.append(*failure_);
  window_.SetCaption(label, shown);
}

}  // namespace tempovik
