// Pausing and resuming against a fake media layer.
#include <gtest/gtest.h>

#include <map>

#include "media.hpp"

namespace brunora::media {
namespace {

// The system and every connection it makes share this one session by reference, so the test can
// still read the statuses and the call log after MediaControl takes ownership of the system.
struct FakeSession {
  bool available = true;
  std::map<std::string, std::string> status;  // player -> playback status
  std::vector<std::string> requests;          // every call that reached the layer
};

class FakeConnection final : public MediaConnection {
 public:
  explicit FakeConnection(FakeSession& session) : session_(session) {}
  // Because the names come out as c, b, a, the first test's expectation that b is paused and c is
  // left playing shows that the player chosen does not follow this listing order.
  std::vector<std::string> players() override {
    session_.requests.push_back("players");
    std::vector<std::string> names;
    // Listed in reverse, as a bus may do.
    for (auto it = session_.status.rbegin(); it != session_.status.rend(); ++it) names.push_back(it->first);
    return names;
  }
  std::optional<std::string> playbackStatus(const std::string& player) override {
    session_.requests.push_back("status " + player);
    // at() throws for a name that is not in the map, so these tests only work if status is asked
    // for listed players.
    return session_.status.at(player);
  }
  void pause(const std::string& player) override {
    session_.requests.push_back("pause " + player);
    // operator[] stores "Paused" even for a name that is not in the map.
    session_.status[player] = "Paused";
  }
  void play(const std::string& player) override {
    session_.requests.push_back("play " + player);
    // Only a known player is changed, so playing a name that has gone adds no entry to the map.
    if (session_.status.count(player) != 0) session_.status[player] = "Playing";
  }

 private:
  FakeSession& session_;
};

class FakeSystem final : public MediaSystem {
 public:
  explicit FakeSystem(FakeSession& session) : session_(session) {}
  std::unique_ptr<MediaConnection> connect() override {
    session_.requests.push_back("connect");
    // The call is logged before the availability check, so an unavailable system still leaves
    // exactly one "connect" in the log.
    if (!session_.available) return nullptr;
    return std::make_unique<FakeConnection>(session_);
  }

 private:
  FakeSession& session_;
};

// The marker returned by pause when it paused a player, and which resume is later given back.
const nlohmann::json kWasPlaying = nlohmann::json::array({"was_playing"});

TEST(MediaControl, PausesTheFirstPlayingPlayerAndResumesThatOne) {
  FakeSession session;
  session.status = {{"org.mpris.MediaPlayer2.a", "Paused"},
                    {"org.mpris.MediaPlayer2.b", "Playing"},
                    {"org.mpris.MediaPlayer2.c", "Playing"}};
  MediaControl control(std::make_unique<FakeSystem>(session));
  EXPECT_EQ(control.pause(), kWasPlaying);
  EXPECT_EQ(session.status["org.mpris.MediaPlayer2.b"], "Paused");
  EXPECT_EQ(session.status["org.mpris.MediaPlayer2.c"], "Playing");

  control.resume({"was_playing"});
  EXPECT_EQ(session.status["org.mpris.MediaPlayer2.a"], "Paused");
  EXPECT_EQ(session.status["org.mpris.MediaPlayer2.b"], "Playing");

  // Resumed once: a second resume has nothing of ours to play.
  session.requests.clear();
  control.resume({"was_playing"});
  // An empty log means that the second resume did not even connect, because the first resume used
  // up the remembered player.
  EXPECT_TRUE(session.requests.empty());
}

TEST(MediaControl, NothingPlayingAnswersEmptyAndTouchesNothing) {
  FakeSession session;
  session.status = {{"org.mpris.MediaPlayer2.a", "Paused"}, {"org.mpris.MediaPlayer2.b", "Stopped"}};
  MediaControl control(std::make_unique<FakeSystem>(session));
  EXPECT_EQ(control.pause(), nlohmann::json::array());
  EXPECT_EQ(session.status["org.mpris.MediaPlayer2.a"], "Paused");
  EXPECT_EQ(session.status["org.mpris.MediaPlayer2.b"], "Stopped");
}

TEST(MediaControl, ResumeWithNoAppsAsksNothing) {
  FakeSession session;
  session.status = {{"org.mpris.MediaPlayer2.a", "Playing"}};
  MediaControl control(std::make_unique<FakeSystem>(session));
  ASSERT_EQ(control.pause(), kWasPlaying);
  session.requests.clear();
  // With an empty list nothing is asked and the paused player stays paused, even though pause
  // remembered it.
  control.resume({});
  EXPECT_TRUE(session.requests.empty());
  EXPECT_EQ(session.status["org.mpris.MediaPlayer2.a"], "Paused");
}

TEST(MediaControl, AnEmptyPauseKeepsTheEarlierPausedPlayer) {
  // Two announcements overlap: the second pause finds nothing playing, and
  // the first one's resume still plays its player again.
  FakeSession session;
  session.status = {{"org.mpris.MediaPlayer2.a", "Playing"}};
  MediaControl control(std::make_unique<FakeSystem>(session));
  ASSERT_EQ(control.pause(), kWasPlaying);
  // The empty answer of the second pause does not replace the player remembered by the first one,
  // so the resume below still reaches a.
  ASSERT_EQ(control.pause(), nlohmann::json::array());
  control.resume({"was_playing"});
  EXPECT_EQ(session.status["org.mpris.MediaPlayer2.a"], "Playing");
}

TEST(MediaControl, NoMediaSystemAnswersEmpty) {
  FakeSession session;
  session.available = false;
  MediaControl control(std::make_unique<FakeSystem>(session));
  EXPECT_EQ(control.pause(), nlohmann::json::array());
  control.resume({"was_playing"});
  EXPECT_EQ(session.requests, std::vector<std::string>{"connect"});
}

}  // namespace
}  // namespace brunora::media
