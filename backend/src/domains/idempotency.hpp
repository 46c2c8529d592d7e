// Idempotency-Key: a write with a money or stock effect that its caller may send again after a lost answer. The key
// is the caller's own within the organisation and stands for one request (its route with the ids in its path, and
// the digest of its canonical body): sent again with the same request it answers what the first one answered and
// does nothing more; with another request it is refused (422). A key is remembered for a day.
#pragma once
#include <optional>
#include <string>

#include "server/context.hpp"

// What a keyed write made: its answer, and what a replay checks again before answering it.
struct Made {
  Json answer;
  std::optional<std::string> orderId;  // the order made or changed: a replay needs the caller to reach it still
  std::optional<std::string> storeId;  // the store written to: a replay needs the caller's access to it still
};
using KeyedEffect = Made (*)(Ctx&);

// Runs `effect` once per key: a replay answers the first answer (403 when the caller has lost the store, 422 for
// another request); without a key the effect runs each time.
Json keyedWrite(Ctx& c, KeyedEffect effect);

// The route table's handler for a keyed write: `{Method::Post, "/x", …, keyed<effect>}`.
template <KeyedEffect Effect>
Json keyed(Ctx& c) {
  return keyedWrite(c, Effect);
}

// The order a `POST /orders` of the caller made with this key, if it is still remembered.
std::optional<std::string> orderOfKey(Ctx& c, const std::string& key);
