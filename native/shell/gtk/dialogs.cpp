// Native dialogs: message boxes and the file choosers. Each is shown and left to the event
// loop; its response signal answers, so nothing here runs a loop of its own.

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <memory>
#include <utility>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

namespace {

// GTK's own translations of its button labels.
const char* gtk_text(const char* text) {
  return g_dgettext("gtk30", text);
}

// A page's label is shown as written: an underscore is no mnemonic marker.
std::string literal_label(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

// A dialog modal to a hidden window would be placed over nothing; it then stands alone.
GtkWindow* parent_window(const GtkBackend& impl, const std::string& label) {
  if (label.empty()) return nullptr;
  NativeWindow* w = impl.find(label);
  if (!w || !gtk_widget_get_visible(w->window)) return nullptr;
  return GTK_WINDOW(w->window);
}

// The answer of one dialog, given once: by its response, or as a cancel when the dialog goes
// away without one (its parent was destroyed with it).
template <class Answer, class Value>
struct Pending {
  Answer done;
  Value cancelled;

  void answer(Value value) {
    if (!done) return;
    auto answer = std::exchange(done, nullptr);
    answer(std::move(value));
  }
  static void release(gpointer data, GClosure*) {
    std::unique_ptr<Pending> self(static_cast<Pending*>(data));
    self->answer(std::move(self->cancelled));
  }
};

using PendingMessage = Pending<MessageAnswer, bool>;
using PendingSave = Pending<SaveAnswer, std::optional<std::string>>;
using PendingOpen = Pending<OpenAnswer, std::vector<std::string>>;

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::Info:
      return GTK_MESSAGE_INFO;
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
  }
  return GTK_MESSAGE_INFO;
}

void on_message_response(GtkDialog* dialog, gint response, PendingMessage* pending) {
  pending->answer(response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// "*.[pP][nN][gG]": GTK's patterns match case-sensitively, names on disk come in either case.
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
    if (lower == upper) {
      pattern += c;
    } else {
      pattern += {'[', lower, upper, ']'};
    }
  }
  return pattern;
}

std::string start_folder(const FileDialog& dialog) {
  if (!dialog.folder.empty()) return dialog.folder;
  const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (downloads && g_file_test(downloads, G_FILE_TEST_IS_DIR)) return downloads;
  return g_get_home_dir();
}

GtkFileChooserNative* file_chooser(const GtkBackend& impl, const FileDialog& dialog, GtkFileChooserAction action,
                                   const char* fallback_title) {
  const std::string title = dialog.title.empty() ? fallback_title : dialog.title;
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(title.c_str(), parent_window(impl, dialog.parent), action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, start_folder(dialog).c_str());
  for (const FileFilter& f : dialog.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& extension : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  return native;
}

void on_save_response(GtkNativeDialog* native, gint response, PendingSave* pending) {
  std::optional<std::string> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
      path = name;
      g_free(name);
    }
  }
  pending->answer(std::move(path));
  g_object_unref(native);
}

void on_open_response(GtkNativeDialog* native, gint response, PendingOpen* pending) {
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* n = names; n; n = n->next) paths.emplace_back(static_cast<const char*>(n->data));
    g_slist_free_full(names, g_free);
  }
  pending->answer(std::move(paths));
  g_object_unref(native);
}

}  // namespace

namespace {

// A message box with its buttons, shown and presented; the caller connects its response.
GtkWidget* message_box(const GtkBackend& impl, const MessageDialog& d) {
  GtkWindow* parent = parent_window(impl, d.parent);
  const auto flags = parent ? static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT)
                            : static_cast<GtkDialogFlags>(0);
  GtkWidget* widget =
      gtk_message_dialog_new(parent, flags, message_type(d.kind), GTK_BUTTONS_NONE, "%s", d.text.c_str());
  GtkDialog* dialog = GTK_DIALOG(widget);
  gtk_window_set_title(GTK_WINDOW(widget), d.title.c_str());
  if (d.buttons == MessageButtons::OkCancel) {
    gtk_dialog_add_button(dialog, d.cancel_label.empty() ? gtk_text("_Cancel") : literal_label(d.cancel_label).c_str(),
                          GTK_RESPONSE_CANCEL);
  }
  GtkWidget* ok = gtk_dialog_add_button(
      dialog, d.ok_label.empty() ? gtk_text("_OK") : literal_label(d.ok_label).c_str(), GTK_RESPONSE_OK);
  // Enter means OK, as in a browser's own dialogs; Escape and the close button cancel.
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);
  gtk_widget_grab_focus(ok);
  return widget;
}

void present_box(GtkWidget* widget) {
  gtk_widget_show(widget);
  guint32 time = gtk_get_current_event_time();
  if (time == GDK_CURRENT_TIME) {
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) time = gdk_x11_get_server_time(gdk);
  }
  gtk_window_present_with_time(GTK_WINDOW(widget), time);
}

using PendingChoice = Pending<ChoiceAnswer, Choice>;

void on_choice_response(GtkDialog* dialog, gint response, PendingChoice* pending) {
  Choice choice = Choice::Dismissed;
  if (response == GTK_RESPONSE_OK) choice = Choice::Ok;
  if (response == GTK_RESPONSE_CANCEL) choice = Choice::Cancel;
  pending->answer(choice);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

}  // namespace

void GtkPlatform::show_message(const MessageDialog& d, MessageAnswer done) {
  GtkWidget* widget = message_box(*impl_, d);
  g_signal_connect_data(widget, "response", G_CALLBACK(on_message_response), new PendingMessage{std::move(done), false},
                        &PendingMessage::release, GConnectFlags{});
  present_box(widget);
}

void GtkPlatform::show_choice(const MessageDialog& d, ChoiceAnswer done) {
  MessageDialog question = d;
  question.buttons = MessageButtons::OkCancel;
  GtkWidget* widget = message_box(*impl_, question);
  // A question left open is answered by neither button: Escape and the close button dismiss.
  gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_NONE);
  g_signal_connect_data(widget, "response", G_CALLBACK(on_choice_response),
                        new PendingChoice{std::move(done), Choice::Dismissed}, &PendingChoice::release,
                        GConnectFlags{});
  present_box(widget);
}

void GtkPlatform::show_save_dialog(const FileDialog& dialog, SaveAnswer done) {
  GtkFileChooserNative* native = file_chooser(*impl_, dialog, GTK_FILE_CHOOSER_ACTION_SAVE, "Save File");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!dialog.file_name.empty()) gtk_file_chooser_set_current_name(chooser, dialog.file_name.c_str());
  g_signal_connect_data(native, "response", G_CALLBACK(on_save_response),
                        new PendingSave{std::move(done), std::nullopt}, &PendingSave::release, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void GtkPlatform::show_open_dialog(const FileDialog& dialog, OpenAnswer done) {
  const auto action = dialog.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* native = file_chooser(*impl_, dialog, action, dialog.directory ? "Open Folder" : "Open File");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(native), dialog.multiple);
  g_signal_connect_data(native, "response", G_CALLBACK(on_open_response), new PendingOpen{std::move(done), {}},
                        &PendingOpen::release, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace shell
