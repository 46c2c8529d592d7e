// Pausing and resuming the machine's media around the till's announcements.
//
// The media layer reaches the players of the desktop session (MPRIS players
// on the session bus here). The session has no single "current" player, so
// the one paused is the first playing player in bus-name order, and resuming
// plays that same player again.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brunora::media {

// One conversation with the session's media players. Every call may block
// until the player answers; none throws.
class MediaConnection {
 public:
  virtual ~MediaConnection() = default;
  // The bus names of the players present, in any order.
  virtual std::vector<std::string> players() = 0;
  // "Playing", "Paused", "Stopped"; none when the player does not answer.
  virtual std::optional<std::string> playbackStatus(const std::string& player) = 0;
  virtual void pause(const std::string& player) = 0;
  virtual void play(const std::string& player) = 0;
};

class MediaSystem {
 public:
  virtual ~MediaSystem() = default;
  // None when the session has no media system to talk to.
  virtual std::unique_ptr<MediaConnection> connect() = 0;
};

class MediaControl {
 public:
  explicit MediaControl(std::unique_ptr<MediaSystem> system);

  // Pauses the first playing player: ["was_playing"], else [].
  nlohmann::json pause();
  // With a non-empty `apps`, plays again the player that pause() paused.
  void resume(const std::vector<std::string>& apps);

 private:
  std::unique_ptr<MediaSystem> system_;
  std::mutex mutex_;
  std::optional<std::string> paused_;
};

// The players on the session D-Bus (org.mpris.MediaPlayer2.*).
std::unique_ptr<MediaSystem> makeMprisMediaSystem();

}  // namespace brunora::media
