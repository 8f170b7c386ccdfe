// read_tooltip_options: the tooltip's template and delay.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = fuzz::json_of(fuzz::text_of(data, size));
  if (!value) return 0;
  const auto tooltip = fuzz::read_checked<zarevo::TooltipOptions>(zarevo::read_tooltip_options, *value, "tooltip");
  if (!tooltip) return 0;
  // Positional form: the template comes first, then the delay. Only an accepted value gets this
  // far, so any fault from reading the list back means the reader refuses what it has just
  // produced.
  const shell::Json list = shell::Json::array({tooltip->template_, tooltip->delay});
  zarevo::TooltipOptions again;
  fuzz::check(!zarevo::read_tooltip_options(list, again) && again == *tooltip, "list form reads differently",
              list.dump());
  return 0;
}
