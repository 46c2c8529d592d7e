// Media control over a private session bus with fake MPRIS players.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "media.hpp"

namespace brunora::media {
namespace {

// Only the two methods and the one read-only property that the tests use are declared, and the
// object is registered with them.
const char* kIntrospection =
    "<node><interface name='org.mpris.MediaPlayer2.Player'>"
    "<method name='Pause'/><method name='Play'/>"
    "<property name='PlaybackStatus' type='s' access='read'/>"
    "</interface></node>";

// A player on its own connection, served by its own thread and main context.
class FakePlayer {
 public:
  // Blocks until serve() has connected, registered the object and requested the bus name, so the
  // player can be found on the bus as soon as the constructor returns.
  FakePlayer(std::string name, std::string status) : name_(std::move(name)), status_(std::move(status)) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return started_; });
  }
  // Quitting the loop makes serve() run its own cleanup on the player thread; the loop and the
  // context are released only after the join.
  ~FakePlayer() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Reads under the mutex because onCall writes status_ on the player thread.
  std::string status() {
    std::lock_guard lock(mutex_);
    return status_;
  }

 private:
  void serve() {
    // Making context_ the thread default ties the new connection's dispatch to this thread's loop
    // rather than the global default context.
    g_main_context_push_thread_default(context_);
    // Uses the address in DBUS_SESSION_BUS_ADDRESS, which the fixture's private bus is expected to
    // provide; errors are not checked.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    // Method calls go to onCall and property reads go to onGet; there is no property setter.
    static const GDBusInterfaceVTable vtable = {&FakePlayer::onCall, &FakePlayer::onGet, nullptr, {}};
    const guint object = g_dbus_connection_register_object(connection, "/org/mpris/MediaPlayer2",
                                                           node->interfaces[0], &vtable, this, nullptr, nullptr);
    // The name is requested synchronously before started_ is set, and the reply is discarded
    // without checking whether the name was granted.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name_.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    ready_.notify_all();
    // Runs until the destructor quits the loop; after it returns, the object is unregistered
    // before the connection is closed.
    g_main_loop_run(loop_);
    g_dbus_connection_unregister_object(connection, object);
    g_dbus_node_info_unref(node);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    g_main_context_pop_thread_default(context_);
  }

  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakePlayer*>(data);
    {
      std::lock_guard lock(self->mutex_);
      // Any method other than Pause sets "Playing"; of the declared methods, only Play can reach
      // that branch.
      self->status_ = g_str_equal(method, "Pause") ? "Paused" : "Playing";
    }
    // A null value sends an empty reply.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static GVariant* onGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                         gpointer data) {
    auto* self = static_cast<FakePlayer*>(data);
    std::lock_guard lock(self->mutex_);
    // Answers with the current status for any property that is read; PlaybackStatus is the only
    // one declared.
    return g_variant_new_string(self->status_.c_str());
  }

  std::string name_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool started_ = false;
  std::string status_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

const nlohmann::json kWasPlaying = nlohmann::json::array({"was_playing"});

class MprisMediaTest : public ::testing::Test {
 protected:
  // Skips when dbus-daemon is missing, and also when the test bus comes up without an address;
  // TearDown still takes down a bus that was created.
  void SetUp() override {
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    const bool found = daemon != nullptr;
    g_free(daemon);
    if (!found) GTEST_SKIP() << "dbus-daemon is not installed";
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    if (g_test_dbus_get_bus_address(bus_) == nullptr) GTEST_SKIP() << "the private session bus did not start";
  }
  void TearDown() override {
    if (bus_ != nullptr) {
      g_test_dbus_down(bus_);
      g_object_unref(bus_);
    }
  }

  GTestDBus* bus_ = nullptr;
  // Built during member initialisation, which comes before SetUp starts the private bus.
  MediaControl control_{makeMprisMediaSystem()};
};

TEST_F(MprisMediaTest, PausesThePlayingPlayerAndPlaysItAgain) {
  // Only video is playing, so it alone should be paused and then played again, while radio keeps
  // its status.
  FakePlayer radio("org.mpris.MediaPlayer2.radio", "Paused");
  FakePlayer video("org.mpris.MediaPlayer2.video", "Playing");
  EXPECT_EQ(control_.pause(), kWasPlaying);
  EXPECT_EQ(video.status(), "Paused");
  control_.resume({"was_playing"});
  EXPECT_EQ(video.status(), "Playing");
  EXPECT_EQ(radio.status(), "Paused");
}

TEST_F(MprisMediaTest, PausedPlayerStaysPaused) {
  FakePlayer radio("org.mpris.MediaPlayer2.radio", "Paused");
  EXPECT_EQ(control_.pause(), nlohmann::json::array());
  control_.resume({"was_playing"});
  EXPECT_EQ(radio.status(), "Paused");
}

TEST_F(MprisMediaTest, NoPlayerAnswersEmpty) { EXPECT_EQ(control_.pause(), nlohmann::json::array()); }

TEST(MprisNoBus, PauseAnswersEmptyAndResumeDoesNothing) {
  // A fresh runtime folder, a bus address that points nowhere and no DISPLAY leave the process
  // with no session bus it could reach through these variables.
  gchar* runtime = g_dir_make_tmp("brunora-nobus-XXXXXX", nullptr);
  g_setenv("XDG_RUNTIME_DIR", runtime, TRUE);
  g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brunora-bus", TRUE);
  g_unsetenv("DISPLAY");
  MediaControl control(makeMprisMediaSystem());
  EXPECT_EQ(control.pause(), nlohmann::json::array());
  control.resume({"was_playing"});
  // With the address variable gone, the expected answer is still the empty array.
  g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(control.pause(), nlohmann::json::array());
  // g_rmdir only removes an empty folder.
  g_rmdir(runtime);
  g_free(runtime);
}

}  // namespace
}  // namespace brunora::media
