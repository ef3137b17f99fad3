// What a reader of untrusted bytes hands back: the value it read, or the one line that says what
// is wrong with the bytes. The caller decides which failure that becomes.
#pragma once
#include <optional>
#include <string>
#include <utility>

// What is wrong, as the detail of a message ("Machine is 0x14C, expected 0x8664 (x86-64)").
struct ReadProblem {
  std::string detail;
};

template <typename T>
class ReadResult {
 public:
  ReadResult(T value) : value_(std::move(value)) {}  // NOLINT: a value reads as a success
  ReadResult(ReadProblem problem) : problem_(std::move(problem.detail)) {}  // NOLINT: as does a problem

  bool ok() const { return value_.has_value(); }
  // Only when ok().
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  // Only when !ok().
  const std::string& problem() const { return problem_; }
  ReadProblem as_problem() const { return ReadProblem{problem_}; }

  // The value, or what `fail(problem)` does, which must not return.
  template <typename Fail>
  T or_else(Fail&& fail) && {
    if (!ok()) fail(problem_);
    return std::move(*value_);
  }

 private:
  std::optional<T> value_;
  std::string problem_;
};
