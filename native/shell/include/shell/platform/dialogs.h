#pragma once

#include "shell/dialogs.h"

namespace shell {

// Native dialogs, shown at once and modal to their parent window; each answers exactly once,
// on the event-loop thread, and the event loop keeps running meanwhile.
class Dialogs {
public:
  virtual ~Dialogs() = default;

  virtual void show_message(const MessageDialog& dialog, MessageAnswer done) = 0;
  // As show_message with OK and Cancel, telling a closed dialog from a cancelled one.
  virtual void show_choice(const MessageDialog& dialog, ChoiceAnswer done) = 0;
  virtual void show_save_dialog(const FileDialog& dialog, SaveAnswer done) = 0;
  virtual void show_open_dialog(const FileDialog& dialog, OpenAnswer done) = 0;
};

}  // namespace shell
