// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

namespace tempovik {

// The rule that ends an exchange with a logger that has gone silent: nothing received for
// the time-out since the exchange started or since the last bytes came. Before `Start`
// (while a person answers a question, say) it never expires.
class SilenceTimeout {
 public:
  explicit SilenceTimeout(std::int64_t timeout_ms) : timeout_ms_(timeout_ms) {}

  void Start(std::int64_t now_ms) { last_heard_ms_ = now_ms; }
  void Heard(std::int64_t now_ms) {
    if (last_heard_ms_) last_heard_ms_ = now_ms;
  }
  bool Expired(std::int64_t now_ms) const {
    return last_heard_ms_ && now_ms - *last_heard_ms_ >= timeout_ms_;
  }
  std::int64_t TimeoutMs() const { return timeout_ms_; }

 private:
  std::int64_t timeout_ms_;
  std::optional<std::int64_t> last_heard_ms_;
};

}  // namespace tempovik
