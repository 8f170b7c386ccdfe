// read_language_items: a list of LanguageItem carried as JSON text inside a string.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is the string's content, bytes that need not be UTF-8 included.
  const shell::Json value = std::string(fuzz::text_of(data, size));
  const auto items = fuzz::read_checked<std::vector<zarevo::LanguageItem>>(zarevo::read_language_items, value, "items");
  if (!items) return 0;
  shell::Json list = shell::Json::array();
  for (const auto& item : *items) list.push_back({{"id", item.id}, {"label", item.label}});
  std::vector<zarevo::LanguageItem> again;
  fuzz::check(!zarevo::read_language_items(list.dump(), again) && again == *items, "written list reads differently",
              list.dump());
  return 0;
}
