// read_login_event and read_navigation_event: the site's sign-in and navigation reports.

#include "commands/records.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = fuzz::json_of(fuzz::text_of(data, size));
  if (!value) return 0;
  if (const auto login = fuzz::read_checked<bool>(zarevo::read_login_event, *value, "payload")) {
    // Starts as the opposite of the value read, so a reader that reports success without storing
    // anything fails the comparison.
    bool again = !*login;
    fuzz::check(!zarevo::read_login_event(shell::Json{{"isLogin", *login}}, again) && again == *login,
                "written form reads differently");
  }
  // Tried on the same value whatever read_login_event made of it, so one input exercises both
  // readers.
  if (const auto url = fuzz::read_checked<std::string>(zarevo::read_navigation_event, *value, "payload")) {
    std::string again;
    fuzz::check(!zarevo::read_navigation_event(shell::Json::array({*url}), again) && again == *url,
                "list form reads differently");
  }
  return 0;
}
