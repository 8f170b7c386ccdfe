// Tray icons as StatusNotifier items (an indicator with a D-Bus menu), which current panels
// show; the XEmbed tray is left to the indicator library's own fallback.

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-gtk/parser.h>

#include <cstdio>
#include <string>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

struct NativeTray {
  std::string id;
  GtkBackend* impl = nullptr;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;  // a reference of our own
  // Indicators have no double click: their secondary activation (a middle click) activates
  // this item, which the menu holds and the exported menu does not show.
  GtkWidget* activate_item = nullptr;
  std::string icon_file;
};

namespace {

// Panels read the icon from a file: one per tray in a private folder of the runtime directory.
bool write_icon(const std::string& folder, const std::string& path, const std::string& png) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    std::fprintf(stderr, "shell: cannot make the folder %s for the tray icon\n", folder.c_str());
    return false;
  }
  GError* error = nullptr;
  if (!g_file_set_contents_full(path.c_str(), png.data(), static_cast<gssize>(png.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    std::fprintf(stderr, "shell: cannot write the tray icon %s: %s\n", path.c_str(), error->message);
    g_error_free(error);
    return false;
  }
  return true;
}

// The indicator activates its target only while the widget is visible, and exports every
// visible widget of the menu: the target stays visible in GTK and is kept out of the exported
// menu, which the exporter would otherwise sync back to visible.
void keep_unexported(DbusmenuMenuitem* item, const gchar* property, GVariant* value, gpointer) {
  if (g_strcmp0(property, DBUSMENU_MENUITEM_PROP_VISIBLE) != 0) return;
  if (value && !g_variant_get_boolean(value)) return;
  dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_VISIBLE, FALSE);
}

void on_secondary_activate(GtkMenuItem*, NativeTray* tray) {
  GtkBackend* impl = tray->impl;
  const std::string id = tray->id;
  impl->platform->post([impl, id] {
    if (impl->events) impl->events->on_tray_activated(id);
  });
}

void release_menu(NativeTray* tray) {
  if (!tray->menu) return;
  gtk_widget_destroy(tray->menu);
  g_object_unref(tray->menu);
  tray->menu = nullptr;
}

// A fresh menu each time: the indicator exports the menu it is given, and GTK menus are
// cheap to make.
void install_menu(NativeTray* tray, const Menu& menu) {
  // A reference of our own: the indicator lets go of its menu when given the next one.
  GtkWidget* gtk_menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  fill_menu(GTK_MENU_SHELL(gtk_menu), menu, tray->impl, nullptr);
  gtk_widget_show_all(gtk_menu);
  tray->activate_item = gtk_menu_item_new();
  g_signal_connect(tray->activate_item, "activate", G_CALLBACK(on_secondary_activate), tray);
  // In this order the indicator never looks for its target in a menu that does not hold it:
  // that search ends on a menu's missing attach widget with a Gtk-CRITICAL.
  app_indicator_set_secondary_activate_target(tray->indicator, tray->activate_item);
  app_indicator_set_menu(tray->indicator, GTK_MENU(gtk_menu));
  gtk_menu_shell_append(GTK_MENU_SHELL(gtk_menu), tray->activate_item);
  gtk_widget_show(tray->activate_item);
  if (DbusmenuMenuitem* exported = dbusmenu_gtk_parse_get_cached_item(tray->activate_item)) {
    g_signal_connect(exported, DBUSMENU_MENUITEM_SIGNAL_PROPERTY_CHANGED, G_CALLBACK(keep_unexported), nullptr);
    dbusmenu_menuitem_property_set_bool(exported, DBUSMENU_MENUITEM_PROP_VISIBLE, FALSE);
  }
  release_menu(tray);
  tray->menu = gtk_menu;
}

}  // namespace

void GtkBackend::remove_trays() {
  for (auto& [id, tray] : trays) {
    app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(tray->indicator);
    release_menu(tray.get());
    if (!tray->icon_file.empty()) g_remove(tray->icon_file.c_str());
  }
  trays.clear();
}

bool GtkPlatform::create_tray(const TraySpec& spec) {
  if (spec.id.empty() || impl_->trays.contains(spec.id)) return false;
  auto tray = std::make_shared<NativeTray>();
  tray->id = spec.id;
  tray->impl = impl_.get();
  // Also the icon's name, which no icon theme uses.
  const std::string name =
      (impl_->options.app_id.empty() ? std::string("shell") : impl_->options.app_id) + "-" + spec.id;
  const std::string& folder = impl_->options.runtime_dir;
  if (!spec.icon.empty() && !folder.empty()) {
    const std::string path = folder + "/" + name + ".png";
    if (write_icon(folder, path, spec.icon)) tray->icon_file = path;
  }
  tray->indicator =
      tray->icon_file.empty()
          ? app_indicator_new(name.c_str(), "application-x-executable", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)
          : app_indicator_new_with_path(name.c_str(), name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                        folder.c_str());
  if (!spec.title.empty()) app_indicator_set_title(tray->indicator, spec.title.c_str());
  // An indicator without a menu is not exported at all.
  install_menu(tray.get(), {});
  app_indicator_set_status(tray->indicator, spec.visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  impl_->trays.emplace(spec.id, std::move(tray));
  return true;
}

bool GtkPlatform::has_tray(const std::string& id) const {
  return impl_->trays.contains(id);
}

bool GtkPlatform::set_tray_menu(const std::string& id, const Menu& menu) {
  const auto it = impl_->trays.find(id);
  if (it == impl_->trays.end()) return false;
  install_menu(it->second.get(), menu);
  return true;
}

bool GtkPlatform::set_tray_visible(const std::string& id, bool visible) {
  const auto it = impl_->trays.find(id);
  if (it == impl_->trays.end()) return false;
  app_indicator_set_status(it->second->indicator, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  return true;
}

bool GtkPlatform::set_tray_title(const std::string& id, const std::string& title) {
  const auto it = impl_->trays.find(id);
  if (it == impl_->trays.end()) return false;
  app_indicator_set_title(it->second->indicator, title.c_str());
  return true;
}

}  // namespace shell
