/*
 * Shows a desktop notification with one asynchronous Notify call on the session bus and reports
 * the outcome through the Completion. When there is no bus, show calls done itself. Otherwise it
 * hands done to notified inside a heap PendingNotify, which the callback runs and then deletes, so
 * done runs once per show.
 */
#include "dbus_notifier.hpp"

#include <gio/gio.h>

namespace brunora::shell {

namespace {
struct PendingNotify {
  Completion done;
};

void notified(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingNotify*>(data);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) {
    g_variant_unref(reply);
    // The reply holds the server's notification id, which nothing here keeps.
    pending->done(Outcome::success(nullptr));
  } else {
    pending->done(Outcome::failure(std::string("notification not shown: ") + error->message));
    g_error_free(error);
  }
  delete pending;
}
}  // namespace

void DbusNotifier::show(const std::string& title, const std::string& body, Completion done) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    done(Outcome::failure(std::string("notification not shown: ") + error->message));
    g_error_free(error);
    return;
  }
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // Arguments in Notify order: app name, 0 to replace no earlier notification, no icon, summary,
  // body, no actions, no hints, and -1 for the server's default expiry.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", appName_.c_str(), 0u, "", title.c_str(), body.c_str(),
                                       &actions, &hints, -1);
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, notified, new PendingNotify{std::move(done)});
  g_object_unref(bus);
}

}  // namespace brunora::shell
