#pragma once

// save_file: a page hands over a file as base64 text, the user picks where it goes in a
// native save dialog, and a worker thread writes it there.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/workers.h"
#include "commands/command_table.h"
#include "shell/app.h"

namespace zarevo {

// The name the save dialog proposes: the base name of the page's `filename`, "download"
// when nothing usable is left of it.
std::string suggested_file_name(std::string_view filename);

// Strict base64: the standard alphabet, canonical "=" padding, nothing else (no blanks, no
// line breaks, no URL-safe letters). Fills `bytes` and answers none, or answers why not.
std::optional<std::string> decode_base64(std::string_view text, std::vector<std::uint8_t>& bytes);

// The completion of the save dialog. None (cancelled) writes nothing. Otherwise decodes
// `base64` and replaces the file at `path` in one step: a failure leaves an old file whole
// and a read-only one untouched. Answers the "[save_file] …" text of a failure, or none.
std::optional<std::string> write_saved_file(const std::optional<std::string>& path, std::string_view base64);

// Saves note their temporary files in `folder` while they write them, so that a later start
// removes what a save killed mid-way left in the chosen folder. Removes what earlier runs
// left, then keeps notes there; until it is called, saves note nothing.
void keep_unfinished_saves_in(const std::filesystem::path& folder);

// Fills the save_file slot. The dialog is shown after the call has answered; the file is
// written on a thread of `workers`, and a failure is reported and shown in an error dialog.
// `workers` must go before `app` does: it waits for a write under way.
void fill_save_file(CommandTable& table, shell::App& app, Workers& workers);

}  // namespace zarevo
