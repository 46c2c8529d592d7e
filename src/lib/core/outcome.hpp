// The answer of one call: a JSON value, or a rejection text.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace brunora {

struct Outcome {
  // Keys keep their insertion order on the way to the page.
  using Value = nlohmann::ordered_json;

  bool ok = true;
  Value value;        // when ok
  std::string error;  // when not ok: the text the page's promise rejects with

  static Outcome success(Value v) { return {true, std::move(v), {}}; }
  static Outcome failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

// Called exactly once per answered call, on the thread that owns the page.
using Completion = std::function<void(Outcome)>;

// Runs a function on the thread that owns the page (the main loop in the shell).
using Poster = std::function<void(std::function<void()>)>;

}  // namespace brunora
