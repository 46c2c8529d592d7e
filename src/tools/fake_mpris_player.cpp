// A stand-in for a media player, for tests on a private session bus. Owns
// org.mpris.MediaPlayer2.<name> (argument 1, default "fake") and serves the
// player interface on /org/mpris/MediaPlayer2 with a PlaybackStatus that starts
// as argument 2 ("Playing" by default). Prints one JSON line per event:
//   {"ready":true}                                   once the name is owned
//   {"call":"Pause","status":"Paused","at":<ms>}     for each Pause, Play or PlayPause
// where "at" is the wall-clock time in milliseconds since the epoch.
#include <gio/gio.h>

#include <chrono>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Pause"/>
    <method name="Play"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <property name="PlaybackStatus" type="s" access="read"/>
  </interface>
</node>)XML";

std::string status = "Playing";

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void printLine(const nlohmann::json& line) { std::cout << line.dump() << std::endl; }

void handleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "Pause") status = "Paused";
  else if (name == "Play") status = "Playing";
  else if (name == "PlayPause") status = status == "Playing" ? "Paused" : "Playing";
  else if (name == "Stop") status = "Stopped";
  printLine({{"call", name}, {"status", status}, {"at", nowMs()}});
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* handleGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError** error,
                    gpointer) {
  if (std::string(property) == "PlaybackStatus") return g_variant_new_string(status.c_str());
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "unknown property %s", property);
  return nullptr;
}

const GDBusInterfaceVTable kVtable{handleCall, handleGet, nullptr, {}};

struct Data {
  GDBusNodeInfo* info;
  GMainLoop* loop;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string bus = std::string("org.mpris.MediaPlayer2.") + (argc > 1 ? argv[1] : "fake");
  if (argc > 2) status = argv[2];
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const guint owner = g_bus_own_name(
      G_BUS_TYPE_SESSION, bus.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* c, const gchar*, gpointer d) {
        g_dbus_connection_register_object(c, "/org/mpris/MediaPlayer2", static_cast<Data*>(d)->info->interfaces[0],
                                          &kVtable, nullptr, nullptr, nullptr);
      },
      [](GDBusConnection*, const gchar*, gpointer) { printLine({{"ready", true}}); },
      [](GDBusConnection*, const gchar*, gpointer d) {
        std::cerr << "fake-mpris-player: could not own the name\n";
        g_main_loop_quit(static_cast<Data*>(d)->loop);
      },
      new Data{info, loop}, nullptr);
  g_main_loop_run(loop);
  g_bus_unown_name(owner);
  return 1;
}
