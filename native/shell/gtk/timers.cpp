// Timers on the event loop: GLib timeout sources, known by their source ids.

#include <glib.h>

#include <algorithm>

#include "backend.h"
#include "shell/gtk_platform.h"

namespace shell {

namespace {

using Tick = std::function<void()>;

gboolean run_tick(gpointer data) {
  (*static_cast<Tick*>(data))();
  return G_SOURCE_CONTINUE;
}

void free_tick(gpointer data) {
  delete static_cast<Tick*>(data);
}

}  // namespace

TimerId GtkPlatform::add_timer(std::chrono::milliseconds interval, std::function<void()> tick) {
  const auto ms = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(interval.count(), 0));
  // GLib counts the next interval from the end of the dispatch, so a slow tick is not run
  // again at once to catch up.
  const guint id = g_timeout_add_full(G_PRIORITY_DEFAULT, ms, run_tick, new Tick(std::move(tick)), free_tick);
  impl_->timers.insert(id);
  return id;
}

void GtkPlatform::remove_timer(TimerId id) {
  // Only ids of our own timers: any other source id belongs to someone else.
  const auto it = impl_->timers.find(static_cast<guint>(id));
  if (id > G_MAXUINT || it == impl_->timers.end()) return;
  impl_->timers.erase(it);
  // While the tick runs, GLib holds its data until the dispatch returns.
  if (GSource* source = g_main_context_find_source_by_id(nullptr, static_cast<guint>(id))) g_source_destroy(source);
}

}  // namespace shell
