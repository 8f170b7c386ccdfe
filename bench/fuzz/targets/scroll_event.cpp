// read_scroll_event: the "scroll" payload, read from its text.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text_of(data, size);
  zarevo::ScrollEvent from_text;
  const shell::Fault fault = zarevo::read_scroll_event(text, from_text);
  if (fault) fuzz::check_message(*fault);
  // The text decides the order of the members and refuses a field that stands twice; what it
  // takes, the parsed value gives alike, and what the parsed value refuses, the text refuses.
  const auto value = fuzz::json_of(text);
  if (!value) {
    fuzz::check(fault.has_value(), "took what is not JSON");
    return 0;
  }
  const auto parsed = fuzz::read_checked<zarevo::ScrollEvent>(
      [](const shell::Json& v, zarevo::ScrollEvent& out) { return zarevo::read_scroll_event(v.dump(), out); }, *value,
      "payload");
  if (!fault) {
    fuzz::check(parsed.has_value() && *parsed == from_text, "text and parsed value disagree", text);
  }
  if (!parsed) fuzz::check(fault.has_value(), "text took what its parsed value refuses", text);
  return 0;
}
