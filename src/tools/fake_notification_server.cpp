// A stand-in for the desktop's notification server, for tests on a private
// session bus. Owns org.freedesktop.Notifications, answers Notify with a fresh
// id and prints one JSON line per notification on standard output:
//   {"ready":true}                                once the name is owned
//   {"app":"…","summary":"…","body":"…"}          for each Notify call
#include <gio/gio.h>

#include <cstdio>
#include <iostream>

#include <nlohmann/json.hpp>

namespace {

constexpr const char* kIntrospection = R"XML(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)XML";

guint32 lastId = 0;

void printLine(const nlohmann::json& line) {
  std::cout << line.dump() << std::endl;
}

void handleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    g_variant_get_child(parameters, 0, "&s", &app);
    g_variant_get_child(parameters, 1, "u", &replaces);
    g_variant_get_child(parameters, 2, "&s", &icon);
    g_variant_get_child(parameters, 3, "&s", &summary);
    g_variant_get_child(parameters, 4, "&s", &body);
    printLine({{"app", app}, {"summary", summary}, {"body", body}});
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", ++lastId));
  } else if (name == "GetCapabilities") {
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "brunora", "1", "1.2"));
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

const GDBusInterfaceVTable kVtable{handleCall, nullptr, nullptr, {}};

void busAcquired(GDBusConnection* connection, const gchar*, gpointer data) {
  auto* info = static_cast<GDBusNodeInfo*>(data);
  g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications", info->interfaces[0], &kVtable,
                                    nullptr, nullptr, nullptr);
}

void nameAcquired(GDBusConnection*, const gchar*, gpointer) { printLine({{"ready", true}}); }

void nameLost(GDBusConnection*, const gchar*, gpointer loop) {
  std::cerr << "fake-notification-server: could not own the name\n";
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int main() {
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  struct Data {
    GDBusNodeInfo* info;
    GMainLoop* loop;
  };
  const guint owner = g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* c, const gchar* n, gpointer d) { busAcquired(c, n, static_cast<Data*>(d)->info); },
      [](GDBusConnection* c, const gchar* n, gpointer d) { nameAcquired(c, n, d); },
      [](GDBusConnection* c, const gchar* n, gpointer d) { nameLost(c, n, static_cast<Data*>(d)->loop); },
      new Data{info, loop}, nullptr);
  g_main_loop_run(loop);
  g_bus_unown_name(owner);
  return 1;
}
