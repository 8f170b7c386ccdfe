// browser_open as a page calls it: which address reaches the desktop, and what is reported
// when none does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils.h"
#include "app_fixture.h"
#include "commands/commands.h"
#include "main_window/browser.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;

// Checks the address rule alone, then the whole command from a page's message to the platform log.
// A leading slash puts the site's base in front and other text passes unchanged, so it is the
// opening step, not browser_address, that refuses a relative or empty address. In the command
// tests the page gets the same null answer either way, which leaves the log and the captured
// reports as the only signs of success or failure.
TEST(BrowserAddress, APathGoesToTheSiteAndEverythingElseStays) {
  // "//elsewhere.example/x" also starts with a slash, so it becomes a path on the site and does
  // not name a host of its own. "management/account" has no slash and stays relative.
  const std::pair<std::string, std::string> cases[] = {
      {"/management/account", web_server_url() + "/management/account"},
      {"/", web_server_url() + "/"},
      {"//elsewhere.example/x", web_server_url() + "//elsewhere.example/x"},
      {web_server_url() + "/management/account", web_server_url() + "/management/account"},
      {"https://help.zarevo.com/faq", "https://help.zarevo.com/faq"},
      {"management/account", "management/account"},
      {"", ""},
  };
  for (const auto& [url, address] : cases) EXPECT_EQ(browser_address(url), address) << url;
}

class BrowserOpen : public ::testing::Test {
protected:
  BrowserOpen() {
    // The command must be allowed before a page can call it; the entry is keyed by the command's
    // name.
    f.access.allowed["browser_open"] = {{{true, ""}, {"*"}, {}, std::nullopt}};
    fill_browser_commands(table, f.app);
    f.app.set_command_handler(command_handler(table));
    f.add("account", true);
    // The tests compare the whole log, so anything logged while the window was added has to go
    // first.
    f.platform.clear_log();
  }

  // Every call answers null, whatever became of the address.
  void open(const std::string& url) {
    const auto reply = f.platform.send("account", Json{{"cmd", "browser_open"}, {"payload", {{"url", url}}}}.dump());
    // An ASSERT here leaves only this helper, not the calling test; it is needed because the lines
    // below read through reply.
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok) << reply->value;
    EXPECT_EQ(reply->value, nullptr);
  }

  FakeApp f;
  CommandTable table;
};

TEST_F(BrowserOpen, OpensTheSitesPageOrTheAddressGiven) {
  CapturedReports reports;
  open("/management/account");
  open("mailto:help@zarevo.com");
  // The order of the two entries is checked as well: the site path was completed with the base,
  // and the mailto address went out as given.
  EXPECT_EQ(f.platform.log(), (std::vector<std::string>{"open_uri " + web_server_url() + "/management/account",
                                                        "open_uri mailto:help@zarevo.com"}));
  EXPECT_TRUE(reports.all().empty());
}

TEST_F(BrowserOpen, RefusedAddressesAreReportedAndNothingOpens) {
  // Two kinds of refusal: a scheme outside the four named in the message, and text with no scheme
  // at all. For the empty address nothing stands between the arrow and the reason, hence the two
  // spaces in "=>  (no address)".
  const std::pair<std::string, std::string> cases[] = {
      {"file:///etc/passwd",
       "open_browser error => file:///etc/passwd (the scheme \"file\" is not one of http, https, mailto and tel)"},
      {"javascript:alert(1)",
       "open_browser error => javascript:alert(1) (the scheme \"javascript\" is not one of http, https, mailto and "
       "tel)"},
      {"", "open_browser error =>  (no address)"},
      {"management/account", "open_browser error => management/account (not an absolute address)"},
  };
  for (const auto& [url, message] : cases) {
    // A fresh capture for each case, so the count of one below belongs to this address alone.
    CapturedReports reports;
    open(url);
    ASSERT_EQ(reports.all().size(), 1u) << url;
    EXPECT_EQ(reports.all()[0].first, Level::Error);
    EXPECT_EQ(reports.all()[0].second, message);
  }
  // The log is not cleared between cases, so one check after the loop covers the four of them.
  EXPECT_TRUE(f.platform.log().empty());
}

TEST_F(BrowserOpen, ABrowserThatCannotStartIsReported) {
  CapturedReports reports;
  // The address itself is acceptable here; the failure comes from the platform, and its text ends
  // up in the same brackets as a refusal's reason.
  f.platform.fail_open_uri("No application is registered as handling this file");
  open("https://help.zarevo.com/faq");
  EXPECT_EQ(reports.messages(), std::vector<std::string>{"open_browser error => https://help.zarevo.com/faq (No "
                                                         "application is registered as handling this file)"});
}

}  // namespace
}  // namespace zarevo
