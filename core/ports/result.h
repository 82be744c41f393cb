// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tempovik {

// A value, or the reason there is none in words the operator can act on.
template <typename T>
class Result {
 public:
  // Implicit, so that a function returns its value as it is.
  Result(T value) : value_(std::move(value)) {}
  static Result Failed(std::string reason) { return Result(std::nullopt, std::move(reason)); }

  bool ok() const { return value_.has_value(); }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  // Why there is no value; empty when there is one.
  const std::string& error() const { return error_; }

 private:
  Result(std::nullopt_t, std::string reason) : error_(std::move(reason)) {}

  std::optional<T> value_;
  std::string error_;
};

// The value of an operation that has nothing to give back but its success.
struct Done {};

}  // namespace tempovik
