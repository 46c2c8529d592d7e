#include <algorithm>

#include "media.hpp"

namespace brunora::media {

MediaControl::MediaControl(std::unique_ptr<MediaSystem> system) : system_(std::move(system)) {}

nlohmann::json MediaControl::pause() {
  std::lock_guard lock(mutex_);
  auto connection = system_->connect();
  if (!connection) return nlohmann::json::array();
  auto players = connection->players();
  std::sort(players.begin(), players.end());
  for (const auto& player : players) {
    if (connection->playbackStatus(player) != "Playing") continue;
    connection->pause(player);
    paused_ = player;
    return nlohmann::json::array({"was_playing"});
  }
  return nlohmann::json::array();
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
