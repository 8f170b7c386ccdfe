// Menu bars above a window's web view, and the menus of tray icons, from a Menu description.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

namespace {

// Object data key under which make_entry keeps an entry's id on its widget, for find_widget to
// read back.
constexpr const char* kEntryId = "shell-menu-id";

// What one clicked entry does; owned by its widget's signal connection.
struct EntryAction {
  GtkBackend* impl = nullptr;
  NativeWindow* window = nullptr;  // edit entries only
  std::string id;
  bool edit = false;
  EditCommand command = EditCommand::Copy;
};

// GObject calls this when the signal connection goes away, at the latest with the menu item, so
// destroying a menu also frees its actions.
void free_action(gpointer data, GClosure*) {
  delete static_cast<EntryAction*>(data);
}

const char* editing_command(EditCommand command) {
  switch (command) {
    case EditCommand::Undo:
      return WEBKIT_EDITING_COMMAND_UNDO;
    case EditCommand::Redo:
      return WEBKIT_EDITING_COMMAND_REDO;
    case EditCommand::Cut:
      return WEBKIT_EDITING_COMMAND_CUT;
    case EditCommand::Copy:
      return WEBKIT_EDITING_COMMAND_COPY;
    case EditCommand::Paste:
      return WEBKIT_EDITING_COMMAND_PASTE;
    case EditCommand::SelectAll:
      return WEBKIT_EDITING_COMMAND_SELECT_ALL;
  }
  // Reached only by a value outside the enumerators.
  return WEBKIT_EDITING_COMMAND_COPY;
}

// GTK's own wording, translated by its catalogue, with its mnemonics.
const char* edit_label(EditCommand command) {
  switch (command) {
    case EditCommand::Undo:
      return g_dgettext("gtk30", "_Undo");
    case EditCommand::Redo:
      return g_dgettext("gtk30", "_Redo");
    case EditCommand::Cut:
      return g_dgettext("gtk30", "Cu_t");
    case EditCommand::Copy:
      return g_dgettext("gtk30", "_Copy");
    case EditCommand::Paste:
      return g_dgettext("gtk30", "_Paste");
    case EditCommand::SelectAll:
      return g_dgettext("gtk30", "Select _All");
  }
  return "";
}

// Ordinary entries are reported to the application by id. Edit entries act on the web view
// directly and report nothing; without a window or a view they do nothing.
void on_activate(GtkMenuItem*, EntryAction* action) {
  if (!action->edit) {
    action->impl->report_menu_item(action->id);
    return;
  }
  if (action->window && action->window->view) {
    webkit_web_view_execute_editing_command(action->window->view, editing_command(action->command));
  }
}

// Shown only: the accelerator is set on the label and in no accel group, so the key press
// still goes to the page (and to the global copy shortcut).
void show_accelerator(GtkWidget* item, const std::string& text) {
  const auto accelerator = parse_accelerator(text);
  if (!accelerator) return;
  guint key = gdk_keyval_from_name(accelerator->key.c_str());
  // Punctuation has names of its own in GDK: "," is called "comma", so the lookup by name fails
  // and the character itself gives the key. This reads one byte, hence the test for a length of 1.
  if (key == GDK_KEY_VoidSymbol && accelerator->key.size() == 1) key = gdk_unicode_to_keyval(accelerator->key[0]);
  if (key == GDK_KEY_VoidSymbol || key == 0) return;
  // "C" and "c" give the same key, so the modifiers alone say whether Shift is part of the
  // shortcut.
  key = gdk_keyval_to_lower(key);
  int mods = 0;
  if (accelerator->ctrl) mods |= GDK_CONTROL_MASK;
  if (accelerator->shift) mods |= GDK_SHIFT_MASK;
  if (accelerator->alt) mods |= GDK_MOD1_MASK;
  if (accelerator->super) mods |= GDK_SUPER_MASK;
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
  if (GTK_IS_ACCEL_LABEL(label)) {
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, static_cast<GdkModifierType>(mods));
  }
}

GtkWidget* make_entry(const MenuEntry& entry, GtkBackend* impl, NativeWindow* window) {
  // A separator gets neither id nor action, so find_widget cannot find it.
  if (entry.kind == MenuEntry::Kind::Separator) return gtk_separator_menu_item_new();

  GtkWidget* item = nullptr;
  // GTK's wording marks its mnemonic with an underscore. Text from the description goes through
  // the plain label instead, so "save_as" keeps its underscore on screen.
  if (entry.kind == MenuEntry::Kind::Edit && entry.text.empty()) {
    item = gtk_menu_item_new_with_mnemonic(edit_label(entry.edit));
  } else {
    item = gtk_menu_item_new_with_label(entry.text.c_str());
  }
  // The widget owns this copy and frees it with itself. An empty id is not stored, so looking up
  // "" finds nothing.
  if (!entry.id.empty()) g_object_set_data_full(G_OBJECT(item), kEntryId, g_strdup(entry.id.c_str()), g_free);
  gtk_widget_set_sensitive(item, entry.enabled);

  if (entry.kind == MenuEntry::Kind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    // fill_menu and make_entry call each other, once for each level of nesting in the description.
    fill_menu(GTK_MENU_SHELL(submenu), entry.entries, impl, window);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    // Returns before an action is connected, so opening a submenu is not reported as a click.
    return item;
  }

  // Copies the id, so the action does not depend on the Menu description after the widgets are
  // built.
  auto* action = new EntryAction{impl, window, entry.id, entry.kind == MenuEntry::Kind::Edit, entry.edit};
  g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), action, free_action, GConnectFlags{});
  // An edit entry without an accelerator of its own shows the usual one for its command; other
  // entries then show none.
  const std::string accelerator = entry.accelerator.empty() && entry.kind == MenuEntry::Kind::Edit
                                      ? std::string(edit_accelerator(entry.edit))
                                      : entry.accelerator;
  if (!accelerator.empty()) show_accelerator(item, accelerator);
  return item;
}

const char* entry_id(GtkWidget* item) {
  return static_cast<const char*>(g_object_get_data(G_OBJECT(item), kEntryId));
}

// As find_menu_entry: the shell's own entries first, then those of each submenu in order.
GtkWidget* find_widget(GtkMenuShell* shell, const std::string& id) {
  // The list is a fresh copy that must be freed, while the widgets in it still belong to the menu.
  // With duplicate ids on one level, the first in order is found.
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) {
    const char* own = entry_id(GTK_WIDGET(l->data));
    if (own && id == own) found = GTK_WIDGET(l->data);
  }
  for (GList* l = children; l && !found; l = l->next) {
    if (!GTK_IS_MENU_ITEM(l->data)) continue;
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data));
    if (submenu) found = find_widget(GTK_MENU_SHELL(submenu), id);
  }
  g_list_free(children);
  return found;
}

}  // namespace

void fill_menu(GtkMenuShell* shell, const Menu& menu, GtkBackend* impl, NativeWindow* window) {
  for (const auto& entry : menu) gtk_menu_shell_append(shell, make_entry(entry, impl, window));
}

bool GtkPlatform::set_menu_bar(const std::string& label, const Menu& menu) {
  NativeWindow* w = impl_->find(label);
  if (!w) return false;
  // A window has one bar at a time. Destroying the old one takes its items, ids and actions with
  // it, so widgets found in it earlier must not be kept.
  if (w->menu_bar) gtk_widget_destroy(w->menu_bar);
  w->menu_bar = gtk_menu_bar_new();
  fill_menu(GTK_MENU_SHELL(w->menu_bar), menu, impl_.get(), w);
  gtk_box_pack_start(GTK_BOX(w->box), w->menu_bar, FALSE, FALSE, 0);
  // New GTK widgets start hidden, so the items need showing as well as the bar.
  gtk_widget_show_all(w->menu_bar);
  return true;
}

bool GtkPlatform::set_menu_item_enabled(const std::string& label, const std::string& id, bool enabled) {
  NativeWindow* w = impl_->find(label);
  if (!w || !w->menu_bar) return false;
  GtkWidget* item = find_widget(GTK_MENU_SHELL(w->menu_bar), id);
  if (!item) return false;
  // An id on a submenu entry works too: greying out that item keeps its submenu from being opened.
  gtk_widget_set_sensitive(item, enabled);
  return true;
}

}  // namespace shell
