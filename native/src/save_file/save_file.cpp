// The save_file command: the save dialog, and the write on a thread of its own.

#include "save_file/save_file.h"

#include <pthread.h>

#include <memory>
#include <system_error>
#include <thread>

#include "report/report.h"
#include "shell/plugins/dialog.h"

namespace zarevo {

namespace {

constexpr const char* kFallbackName = "download";
constexpr std::string_view kTag = "[save_file] ";

// The failure as the user reads it: what happened first, the reason after it.
shell::MessageDialog failure_dialog(const shell::App& app, std::string parent, std::string_view failure) {
  if (failure.starts_with(kTag)) failure.remove_prefix(kTag.size());
  shell::MessageDialog dialog;
  dialog.parent = std::move(parent);
  dialog.title = app.config().product_name;
  dialog.text = "The file could not be saved.\n\n" + std::string(failure);
  dialog.kind = shell::MessageKind::Error;
  return dialog;
}

// One save from the call to the written file.
struct SaveJob {
  shell::App* app;
  Background background;
  std::string parent;                       // the calling window, which the dialogs belong to
  std::shared_ptr<const std::string> data;  // shared, not copied: it may be tens of megabytes
};

void write_in_background(const SaveJob& job, std::string path) {
  job.background([job, path = std::move(path)] {
    const auto failure = write_saved_file(path, *job.data);
    if (!failure) return;
    report(Level::Error, *failure);
    job.app->platform().post([job, failure = *failure] {
      job.app->platform().show_message(failure_dialog(*job.app, job.parent, failure), [](bool) {});
    });
  });
}

}  // namespace

std::string suggested_file_name(std::string_view filename) {
  std::string name = shell::dialog::base_name(filename);
  return name.empty() ? kFallbackName : name;
}

void on_new_thread(std::function<void()> job) {
  try {
    std::thread([job] {
      pthread_setname_np(pthread_self(), "save-file");
      job();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the user's file still matters more than a moment of the loop.
    job();
  }
}

void fill_save_file(CommandTable& table, shell::App& app, Background background) {
  shell::App* const a = &app;
  table.fill<"save_file">([a, background](shell::Invocation& call, const SaveFile& args) {
    SaveJob job{a, background, call.caller().window, std::make_shared<const std::string>(args.data)};
    shell::FileDialog dialog;
    dialog.parent = job.parent;
    dialog.file_name = suggested_file_name(args.filename);
    call.resolve();
    a->platform().post([job, dialog] {
      job.app->platform().show_save_dialog(dialog, [job](std::optional<std::string> path) {
        if (path) write_in_background(job, std::move(*path));
      });
    });
  });
}

}  // namespace zarevo
