#pragma once

// The desktop's colour scheme: the settings portal when one answers, else the GNOME
// interface setting, else the GTK theme's name. Never GTK's prefer-dark flag: the
// application sets that one itself, for its own theme.

#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "shell/platform.h"

namespace shell {

std::optional<Theme> theme_from_gtk_theme_name(const char* name);
// GNOME's values: "prefer-dark", "prefer-light"; "default" says nothing.
std::optional<Theme> theme_from_color_scheme(const char* scheme);

class SystemTheme {
public:
  // `changed` runs on the event-loop thread whenever the scheme flips.
  explicit SystemTheme(std::function<void()> changed);
  ~SystemTheme();
  SystemTheme(const SystemTheme&) = delete;
  SystemTheme& operator=(const SystemTheme&) = delete;

  Theme current() const;

private:
  void recheck();
  static void on_bus(GObject* source, GAsyncResult* result, gpointer data);
  static void on_portal_read(GObject* bus, GAsyncResult* result, gpointer data);
  static void on_portal_signal(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                               const gchar* signal, GVariant* parameters, gpointer data);
  static void on_interface_changed(GSettings* settings, const gchar* key, gpointer data);
  static void on_gtk_theme_name(GObject* settings, GParamSpec* spec, gpointer data);

  std::function<void()> changed_;
  GCancellable* cancel_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint portal_signal_ = 0;
  GSettings* interface_ = nullptr;
  std::optional<Theme> portal_;  // none: no portal answer, or no preference
  Theme last_ = Theme::Light;
};

}  // namespace shell
