// read_pos: the position of a website view, from an object or a list of four numbers.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = fuzz::json_of(fuzz::text_of(data, size));
  if (!value) return 0;
  const auto pos = fuzz::read_checked<zarevo::Pos>(zarevo::read_pos, *value, "position");
  if (!pos) return 0;
  // Both forms of what was read give it back.
  const shell::Json list = shell::Json::array({pos->x, pos->y, pos->width, pos->height});
  const shell::Json object = {{"x", pos->x}, {"y", pos->y}, {"width", pos->width}, {"height", pos->height}};
  for (const auto& form : {list, object}) {
    zarevo::Pos again;
    fuzz::check(!zarevo::read_pos(form, again) && again == *pos, "written form reads differently", form.dump());
  }
  return 0;
}
