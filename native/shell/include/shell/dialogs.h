#pragma once

// What a native dialog shows, as the platform is asked for it. Dialogs never block: the
// platform answers through a callback on the event-loop thread once the user has closed it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel };

struct MessageDialog {
  std::string parent;  // label of the window it is modal to; empty or unknown: none
  std::string title;
  std::string text;  // plain text, never mark-up
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons = MessageButtons::Ok;
  std::string ok_label;  // empty: the system's own wording
  std::string cancel_label;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, matched in any case
};

struct FileDialog {
  std::string parent;
  std::string title;      // empty: the system's own wording
  std::string file_name;  // save: the name proposed in the name field
  std::string folder;     // empty: the user's download folder, else home
  std::vector<FileFilter> filters;
  bool multiple = false;   // open: several files
  bool directory = false;  // open: a folder instead of files
};

// True when the user chose the OK button; any other way of closing the dialog is false.
using MessageAnswer = std::function<void(bool ok)>;
// A question's answer: one of its two buttons, or closed without either (Escape, the close
// button, its parent gone).
enum class Choice { Ok, Cancel, Dismissed };
using ChoiceAnswer = std::function<void(Choice choice)>;
// The chosen path, none when the user cancelled.
using SaveAnswer = std::function<void(std::optional<std::string> path)>;
// The chosen paths, empty when the user cancelled.
using OpenAnswer = std::function<void(std::vector<std::string> paths)>;

}  // namespace shell
