// Idempotency-Key: a write that creates or sends, which its caller may send again after a lost answer. The key is
// the caller's own (organisation and user) and stands for one request (its route with the ids in its path, and the
// digest of its canonical body): sent again with the same request it answers what the first one answered and does
// nothing more; with another request it is refused (422). A key is remembered for a day, and its caller can ask what
// became of it (`GET /intents/{key}`): recorded with its first answer, still running, or not seen.
#pragma once
#include <optional>
#include <string>
#include <type_traits>

#include "server/context.hpp"

// What a keyed write made: its answer, and what a replay checks again before answering it.
struct Made {
  Json answer;
  std::optional<std::string> orderId;  // the order made or changed: a replay needs the caller to reach it still
  std::optional<std::string> storeId;  // the store written to: a replay needs the caller's access to it still
};
using KeyedEffect = Made (*)(Ctx&);

// Runs `effect` once per key: a replay answers the first answer (403 when the caller has lost the store, 422 for
// another request, 409 while the first one is still running); without a key the effect runs each time.
Json keyedWrite(Ctx& c, KeyedEffect effect);

// The route table's handler for a keyed write: `{Method::Post, "/x", …, keyed<effect>}`. The effect answers a Made,
// or the route's payload alone when a replay has nothing more to check than the route's own access.
template <auto Effect>
Json keyed(Ctx& c) {
  if constexpr (std::is_same_v<decltype(Effect(c)), Made>) return keyedWrite(c, Effect);
  else return keyedWrite(c, [](Ctx& x) { return Made{Effect(x), std::nullopt, std::nullopt}; });
}

// The order a `POST /orders` of the caller made with this key, if it is still remembered.
std::optional<std::string> orderOfKey(Ctx& c, const std::string& key);
