// The save_file command: the save dialog, and the write on a worker thread.

#include "save_file/save_file.h"

#include <memory>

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

// One save from the call to the written file. The workers are joined before the
// application goes, so both pointers hold for as long as the write runs.
struct SaveJob {
  shell::App* app;
  Workers* workers;
  std::string parent;                       // the calling window, which the dialogs belong to
  std::shared_ptr<const std::string> data;  // shared, not copied: it may be tens of megabytes
};

void write_in_background(const SaveJob& job, std::string path) {
  job.workers->run("save-file", [job, path = std::move(path)] {
    const auto failure = write_saved_file(path, *job.data);
    if (!failure) return;
    report(Level::Error, *failure);
    job.workers->post([job, failure = *failure] {
      job.app->platform().show_message(failure_dialog(*job.app, job.parent, failure), [](bool) {});
    });
  });
}

}  // namespace

std::string suggested_file_name(std::string_view filename) {
  std::string name = shell::dialog::base_name(filename);
  return name.empty() ? kFallbackName : name;
}

void fill_save_file(CommandTable& table, shell::App& app, Workers& workers) {
  shell::App* const a = &app;
  Workers* const w = &workers;
  table.fill<"save_file">([a, w](shell::Invocation& call, const SaveFile& args) {
    SaveJob job{a, w, call.caller().window, std::make_shared<const std::string>(args.data)};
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
