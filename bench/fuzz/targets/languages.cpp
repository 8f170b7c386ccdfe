// read_languages: a pair of language identifiers, from an object or a list of two strings.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = fuzz::json_of(fuzz::text_of(data, size));
  if (!value) return 0;
  const auto languages = fuzz::read_checked<zarevo::Languages>(zarevo::read_languages, *value, "languages");
  if (!languages) return 0;
  // The written form (event payloads) reads back as the same record.
  const shell::Json written = *languages;
  zarevo::Languages again;
  fuzz::check(!zarevo::read_languages(written, again) && again == *languages, "written form reads differently",
              written.dump());
  return 0;
}
