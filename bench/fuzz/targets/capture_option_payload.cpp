// read_capture_option_payload: the site's answer to a capture, with a nested Languages.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = fuzz::json_of(fuzz::text_of(data, size));
  if (!value) return 0;
  const auto payload =
      fuzz::read_checked<zarevo::CaptureOptionPayload>(zarevo::read_capture_option_payload, *value, "payload");
  if (!payload) return 0;
  // The list form has no field names, so the five values must stand in the order the reader takes
  // them. The languages go in as a nested value through their own conversion to Json, so the
  // comparison covers that inner record's round trip too.
  const shell::Json list = shell::Json::array({payload->base64, payload->webview, payload->languages,
                                               payload->supported_language_set, payload->supported_languages});
  zarevo::CaptureOptionPayload again;
  fuzz::check(!zarevo::read_capture_option_payload(list, again) && again == *payload, "list form reads differently",
              list.dump());
  return 0;
}
