#include <algorithm>

#include "media.hpp"

namespace brunora::media {

namespace {

// The session's current player: the first playing one in bus-name order.
std::optional<std::string> currentMediaSession(MediaConnection& connection) {
  auto players = connection.players();
  std::sort(players.begin(), players.end());
  for (const auto& player : players) {
    if (connection.playbackStatus(player) == "Playing") return player;
  }
  return std::nullopt;
}

}  // namespace

MediaControl::MediaControl(std::unique_ptr<MediaSystem> system) : system_(std::move(system)) {}

nlohmann::json MediaControl::pause() {
  std::lock_guard lock(mutex_);
  auto connection = system_->connect();
  if (!connection) return nlohmann::json::array();
  const auto player = currentMediaSession(*connection);
  if (!player) return nlohmann::json::array();
  // The player's own answer does not matter: it was playing and was asked to pause.
  connection->pause(*player);
  paused_ = *player;
  return nlohmann::json::array({"was_playing"});
}

void MediaControl::resume(const std::vector<std::string>& apps) {
  if (apps.empty()) return;
  std::lock_guard lock(mutex_);
  if (!paused_) return;
  const std::string player = std::move(*paused_);
  paused_.reset();
  auto connection = system_->connect();
  if (connection) connection->play(player);
}

}  // namespace brunora::media
