// The arguments of every command of the table: the first byte picks the command (modulo the
// number of commands, so the seeds can name one with a printable character), the rest is
// the call's body, JSON text or (when it is not JSON) raw bytes.

#include <string>

#include "commands/command_table.h"
#include "fuzz.h"

namespace {

template <class Row>
void read_row(const Row& row, const shell::Payload& payload) {
  typename Row::Args args{};
  const shell::Fault fault = shell::read_args(payload, row.name, row.args, args);
  typename Row::Args again{};
  fuzz::check(shell::read_args(payload, row.name, row.args, again) == fault, "second read differs");
  if (!fault) return;
  const std::string prefix = "invalid args `";
  fuzz::check(fault->starts_with(prefix), "rejection of another form", *fault);
  const std::size_t end_of_key = fault->find('`', prefix.size());
  fuzz::check(end_of_key != std::string::npos, "rejection without its key", *fault);
  const std::string frame = "` for command `" + std::string(row.name) + "`: ";
  fuzz::check(fault->compare(end_of_key, frame.size(), frame) == 0, "rejection names another command", *fault);
  const std::string key = fault->substr(prefix.size(), end_of_key - prefix.size());
  const std::string reason = fault->substr(end_of_key + frame.size());
  const std::string command = "command " + std::string(row.name);
  if (reason == command + " missing required key " + key ||
      reason == command + " expected a value for key " + key + " but the IPC call used a bytes payload") {
    return;
  }
  fuzz::check_message(reason);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pick = data[0] % zarevo::command_count;
  const std::string_view text = fuzz::text_of(data + 1, size - 1);
  shell::Payload payload;
  if (const auto value = fuzz::json_of(text)) {
    payload = *value;
  } else {
    payload = shell::Bytes(text.begin(), text.end());
  }
  std::size_t index = 0;
  std::apply([&](const auto&... row) { ((index++ == pick ? read_row(row, payload) : void()), ...); },
             zarevo::command_rows);
  return 0;
}
