// read_area: a rectangle of a capture window, integers only.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = fuzz::json_of(fuzz::text_of(data, size));
  if (!value) return 0;
  const auto area = fuzz::read_checked<zarevo::Area>(zarevo::read_area, *value, "area");
  if (!area) return 0;
  const shell::Json list = shell::Json::array({area->x, area->y, area->width, area->height});
  const shell::Json object = {{"x", area->x}, {"y", area->y}, {"width", area->width}, {"height", area->height}};
  // An accepted area must read back the same from both shapes. The list is positional, so its
  // numbers stand in the order x, y, width, height. `again` is declared inside the loop, so
  // nothing from the list form carries over to the object.
  for (const auto& form : {list, object}) {
    zarevo::Area again;
    fuzz::check(!zarevo::read_area(form, again) && again == *area, "written form reads differently", form.dump());
  }
  return 0;
}
