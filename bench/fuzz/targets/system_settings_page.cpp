// read_system_settings_page: a variant name, or an object naming it with null.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = fuzz::json_of(fuzz::text_of(data, size));
  if (!value) return 0;
  const auto page = fuzz::read_checked<zarevo::SystemSettingsPage>(zarevo::read_system_settings_page, *value, "page");
  if (!page) return 0;
  // After an accepted read, a value that is not a string must be an object, and its first key is
  // the page's name. This relies on the reader refusing an empty object, where begin() has no key.
  fuzz::check(value->is_string() ? value->get<std::string>() == zarevo::name(*page)
                                 : value->begin().key() == zarevo::name(*page),
              "read another page than was named", value->dump());
  return 0;
}
