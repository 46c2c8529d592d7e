// MPRIS players over the session D-Bus, through GDBus.
#include <gio/gio.h>

#include "media.hpp"

namespace brunora::media {
namespace {

// Only bus names starting with this prefix count as players; the trailing dot keeps the prefix
// from matching the player interface name alone.
constexpr const char* kPlayerPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kPlayerPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// A private connection per command: nothing outlives the call, and a bus that
// goes away cannot take the till with it.
class MprisConnection final : public MediaConnection {
 public:
  // Takes over the caller's reference to the connection; the destructor is its only release.
  explicit MprisConnection(GDBusConnection* connection) : connection_(connection) {}
  // Closing first ends the private connection at once instead of waiting for the last reference to
  // go, so the bus sees the client leave when the command ends.
  ~MprisConnection() override {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }

  // Asks the bus daemon for every name it knows, unique and well-known alike, and keeps the MPRIS
  // ones; a failed or mistyped reply gives an empty list, which the caller treats as no player
  // playing.
  std::vector<std::string> players() override {
    std::vector<std::string> names;
    GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ListNames", nullptr, G_VARIANT_TYPE("(as)"));
    if (reply == nullptr) return names;
    GVariantIter* iter = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &iter);
    // The "&s" format borrows each string from the variant, so nothing is freed per name;
    // emplace_back copies it before the next step invalidates it.
    while (g_variant_iter_loop(iter, "&s", &name)) {
      if (g_str_has_prefix(name, kPlayerPrefix)) names.emplace_back(name);
    }
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return names;
  }

  // Reads the PlaybackStatus property through the standard Properties interface; a player that is
  // gone, answers with an error, or holds a non-string value gives none.
  std::optional<std::string> playbackStatus(const std::string& player) override {
    // The floating variant from g_variant_new is consumed by the call, so it is not unreferenced
    // here.
    GVariant* reply = call(player.c_str(), kPlayerPath, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kPlayerInterface, "PlaybackStatus"),
                           G_VARIANT_TYPE("(v)"));
    if (reply == nullptr) return std::nullopt;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::optional<std::string> status;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) status = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    g_variant_unref(reply);
    return status;
  }

  void pause(const std::string& player) override { invoke(player, "Pause"); }
  void play(const std::string& player) override { invoke(player, "Play"); }

 private:
  // The reply is dropped unread and a failed call is silent, which is what lets pause() and play()
  // keep the no-throw promise of MediaConnection.
  void invoke(const std::string& player, const char* method) {
    GVariant* reply = call(player.c_str(), kPlayerPath, kPlayerInterface, method, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
  }

  // NO_AUTO_START makes a call to a name that is not currently owned fail instead of starting an
  // activatable service. A reply whose type differs from replyType also comes back null, so
  // callers only check for null.
  GVariant* call(const char* destination, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const GVariantType* replyType) {
    return g_dbus_connection_call_sync(connection_, destination, path, interface, method, parameters,
                                       replyType, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr);
  }

  GDBusConnection* connection_;
};

class MprisMediaSystem final : public MediaSystem {
 public:
  // Every connect() opens a fresh private connection. MESSAGE_BUS_CONNECTION makes GDBus register
  // with the bus daemon, so calls to other names can be routed; a missing session bus address or a
  // refused connection gives null.
  std::unique_ptr<MediaConnection> connect() override {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address == nullptr) return nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (connection == nullptr) return nullptr;
    return std::make_unique<MprisConnection>(connection);
  }
};

}  // namespace

std::unique_ptr<MediaSystem> makeMprisMediaSystem() { return std::make_unique<MprisMediaSystem>(); }

}  // namespace brunora::media
