/*
 * Works out whether the desktop is dark or light and reports when that changes. The constructor
 * takes a first answer from the sources it can read at once, then asks the portal asynchronously
 * through `on_bus` and `on_portal_read`. Each source's change signal leads to `recheck`, which
 * compares `current()` with `last_` and calls `changed_` only on a difference. `portal_` caches
 * the portal's last word, while the other sources are read afresh each time.
 */
#include "system_theme.h"

#include <cstring>
#include <utility>

namespace shell {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
// A desktop without a portal must not hold the first paint back for long.
constexpr int kPortalTimeoutMs = 1000;

constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";

// The portal's values: 0 no preference, 1 prefers dark, 2 prefers light.
std::optional<Theme> portal_theme(GVariant* value) {
  // Older portals wrap the value in one more variant.
  GVariant* inner = g_variant_ref(value);
  // `inner` holds one reference throughout: each round takes the wrapped value before letting go
  // of its wrapper. A doubly wrapped `uint32 1` thus still gives Dark.
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  std::optional<Theme> theme;
  // Any other type or number, 0 included, gives none, and the next source decides.
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    const guint32 scheme = g_variant_get_uint32(inner);
    if (scheme == 1) theme = Theme::Dark;
    if (scheme == 2) theme = Theme::Light;
  }
  g_variant_unref(inner);
  return theme;
}

}  // namespace

// Every non-empty name gives an answer: "Adwaita-dark" and "Adwaita:dark" are dark, plain
// "Adwaita" is light. Only a null or empty name gives none.
std::optional<Theme> theme_from_gtk_theme_name(const char* name) {
  if (!name || !*name) return std::nullopt;
  const bool dark = g_str_has_suffix(name, "-dark") || g_str_has_suffix(name, "-Dark") || strstr(name, ":dark");
  return dark ? Theme::Dark : Theme::Light;
}

std::optional<Theme> theme_from_color_scheme(const char* scheme) {
  if (!scheme) return std::nullopt;
  if (std::strcmp(scheme, "prefer-dark") == 0) return Theme::Dark;
  if (std::strcmp(scheme, "prefer-light") == 0) return Theme::Light;
  return std::nullopt;
}

SystemTheme::SystemTheme(std::function<void()> changed) : changed_(std::move(changed)), cancel_(g_cancellable_new()) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  // `g_settings_new` aborts the program when the schema is not installed, and so does reading a
  // key the schema lacks. Both are therefore looked up first.
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE) : nullptr;
  if (schema) {
    if (g_settings_schema_has_key(schema, kColorScheme)) {
      interface_ = g_settings_new(kInterfaceSchema);
      g_signal_connect(interface_, "changed::color-scheme", G_CALLBACK(&SystemTheme::on_interface_changed), this);
    }
    g_settings_schema_unref(schema);
  }
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(&SystemTheme::on_gtk_theme_name), this);
  }
  // Sets the baseline without calling `changed_`. It also has to follow the connection above:
  // GSettings reports changes of a key only once it has been read with a handler connected.
  last_ = current();

  // Without a session bus there is no portal to ask; GLib would otherwise try to start one.
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") ||
      g_file_test((std::string(g_get_user_runtime_dir()) + "/bus").c_str(), G_FILE_TEST_EXISTS)) {
    g_bus_get(G_BUS_TYPE_SESSION, cancel_, &SystemTheme::on_bus, this);
  }
}

SystemTheme::~SystemTheme() {
  // Pending calls still run their callbacks after this, with an error as result. `on_bus` and
  // `on_portal_read` then return before they touch `data`, which would point to a destroyed
  // object.
  g_cancellable_cancel(cancel_);
  g_object_unref(cancel_);
  if (bus_) {
    if (portal_signal_) g_dbus_connection_signal_unsubscribe(bus_, portal_signal_);
    g_object_unref(bus_);
  }
  if (interface_) {
    g_signal_handlers_disconnect_by_data(interface_, this);
    g_object_unref(interface_);
  }
  // The settings object is shared and lives on, so the handler must not stay behind with a
  // dangling `this`.
  if (GtkSettings* settings = gtk_settings_get_default()) g_signal_handlers_disconnect_by_data(settings, this);
}

// The first source with an opinion wins. With no portal value, "default" in the interface setting
// and the theme "Adwaita-dark", the first two say nothing and the name gives Dark. Light is the
// answer when nothing is known.
Theme SystemTheme::current() const {
  if (portal_) return *portal_;
  if (interface_) {
    gchar* scheme = g_settings_get_string(interface_, kColorScheme);
    const auto theme = theme_from_color_scheme(scheme);
    g_free(scheme);
    if (theme) return *theme;
  }
  gchar* name = nullptr;
  if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-theme-name", &name, nullptr);
  const auto theme = theme_from_gtk_theme_name(name);
  g_free(name);
  return theme.value_or(Theme::Light);
}

void SystemTheme::recheck() {
  const Theme now = current();
  if (now == last_) return;
  // Stored before the callback, so a `recheck` from within it compares with the new value.
  last_ = now;
  if (changed_) changed_();
}

void SystemTheme::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return;  // cancelled, or no bus: the other sources stand
  auto* self = static_cast<SystemTheme*>(data);
  // Takes over the reference the finish call returned; the destructor releases it.
  self->bus_ = bus;
  // Subscribed before the first read, so that a change made between the two is not missed.
  self->portal_signal_ =
      g_dbus_connection_signal_subscribe(bus, kPortalName, kPortalSettings, "SettingChanged", kPortalPath, kAppearance,
                                         G_DBUS_SIGNAL_FLAGS_NONE, &SystemTheme::on_portal_signal, self, nullptr);
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kPortalSettings, "Read",
                         g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMs, self->cancel_, &SystemTheme::on_portal_read, self);
}

void SystemTheme::on_portal_read(GObject* bus, GAsyncResult* result, gpointer data) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
  if (!reply) return;  // no portal, or it does not know the key
  auto* self = static_cast<SystemTheme*>(data);
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // May differ from what the constructor found, in which case `recheck` reports the portal's
  // answer as a change.
  self->portal_ = portal_theme(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  self->recheck();
}

void SystemTheme::on_portal_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                   GVariant* parameters, gpointer data) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // `g_variant_get` needs a matching type, and the sender decides what the signal carries.
  // Returning here leaks nothing, as `value` is not yet taken.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  // The `&s` strings are borrowed from `parameters`; only `value` is a reference of our own to
  // release.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  auto* self = static_cast<SystemTheme*>(data);
  if (std::strcmp(name_space, kAppearance) == 0 && std::strcmp(key, kColorScheme) == 0) {
    // A change to "no preference" empties `portal_`, so the interface setting and theme name count
    // again.
    self->portal_ = portal_theme(value);
    self->recheck();
  }
  g_variant_unref(value);
}

void SystemTheme::on_interface_changed(GSettings*, const gchar*, gpointer data) {
  static_cast<SystemTheme*>(data)->recheck();
}

void SystemTheme::on_gtk_theme_name(GObject*, GParamSpec*, gpointer data) {
  static_cast<SystemTheme*>(data)->recheck();
}

}  // namespace shell
