// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/text_sink.h"

namespace tempovik::testing {

// Keeps every piece written; refuses from the write numbered `refuse_from` (1-based) on,
// as a full disk would.
class StringSink : public TextSink {
 public:
  explicit StringSink(std::optional<int> refuse_from = std::nullopt) : refuse_from_(refuse_from) {}

  bool Write(std::string_view piece) override {
    ++writes;
    if (refuse_from_ && writes >= *refuse_from_) return false;
    text.append(piece);
    return true;
  }

  std::string text;
  int writes = 0;

 private:
  std::optional<int> refuse_from_;
};

// Counts the bytes and keeps none: a file that costs nothing.
class CountingSink : public TextSink {
 public:
  bool Write(std::string_view piece) override {
    bytes += static_cast<std::int64_t>(piece.size());
    return true;
  }

  std::int64_t bytes = 0;
};

}  // namespace tempovik::testing
