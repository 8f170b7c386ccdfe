// Links that reach the running program and second starts: which path main is sent to,
// which links are refused, and what happens before main exists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils.h"
#include "app_fixture.h"
#include "lifecycle/deep_link.h"
#include "main_window/main_window.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::CapturedReports;
using testing::FakeApp;

// Connects on_deep_link to the new-link event as the listener under test and records each path
// sent out with onNavigateUrl, so a test emits links and then reads navigated.
class DeepLinks : public ::testing::Test {
protected:
  DeepLinks() {
    app.listen(shell::deep_link::kNewUrlEvent, [this](const shell::Event& e) { on_deep_link(app, e); });
    app.listen("onNavigateUrl", [this](const shell::Event& e) { navigated.push_back(e.payload.get<std::string>()); });
    // Startup links are held outside the fixture, so they are emptied here before
    // main_start_address() can take them into account.
    set_startup_links({});
  }
  // The kept link outlives the fixture as well, and asking for the address uses it up, so the next
  // test starts without one.
  ~DeepLinks() override { main_start_address({}); }  // drops a kept link

  FakeApp f;
  shell::App& app = f.app;
  shell::deep_link::Links links{{"zarevo-plus"}, {}};
  std::vector<std::string> navigated;
};

TEST_F(DeepLinks, ASiteLinkSendsMainToItsPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"zarevo-plus://app/voice", "/voice"},
      {"zarevo-plus://app", ""},
      {"ZAREVO-PLUS://app/image?sl=en&tl=ko", "/image?sl=en&tl=ko"},
  };
  auto& main = f.add("main");
  for (const auto& [link, path] : cases) {
    navigated.clear();
    // Hidden again before each link, so that the check below proves that this link brought main
    // forward and not the one before.
    main.visible = false;
    CapturedReports reports;
    app.emit(shell::deep_link::kNewUrlEvent, Json::array({link, "zarevo-plus://app/docs"}));
    EXPECT_EQ(navigated, std::vector<std::string>{path}) << link;  // the first link only
    EXPECT_TRUE(main.visible && main.focused) << link;
    EXPECT_TRUE(reports.all().empty()) << link;
  }
}

TEST_F(DeepLinks, ALinkThatLeavesTheSiteIsReportedAndGoesNowhere) {
  f.add("main");
  // Refused here are a host that only starts with "app", a user part, a port, a longer host name,
  // a line break, missing slashes and a foreign scheme. In the last two, resolving the dots would
  // leave "//host/x", which a browser reads as another host.
  for (const char* link :
       {"zarevo-plus://apple/x", "zarevo-plus://app@127.0.0.1:1/x", "zarevo-plus://app:80/x",
        "zarevo-plus://app.evil.example/x", "zarevo-plus://app/x\n", "zarevo-plus:app/x",
        "https://evil.example/?q=://app/x", "zarevo-plus://app/..//host/x", "zarevo-plus://app/.//host/x"}) {
    CapturedReports reports;
    app.emit(shell::deep_link::kNewUrlEvent, Json::array({link}));
    ASSERT_EQ(reports.all().size(), 1u) << link;
    EXPECT_EQ(reports.all()[0].first, Level::Debug);
    EXPECT_EQ(reports.all()[0].second, std::string("[deep_link error] ") + link);
  }
  EXPECT_TRUE(navigated.empty());
  EXPECT_FALSE(f.platform.window("main")->visible);
}

TEST_F(DeepLinks, PayloadsThatAreNoListOfLinksAreIgnored) {
  f.add("main");
  CapturedReports reports;
  // One element that is no string spoils the whole list: the valid voice link in front of the 3 is
  // not followed either.
  for (const Json& payload : {Json(nullptr), Json("zarevo-plus://app/voice"), Json::array(),
                              Json::array({"zarevo-plus://app/voice", 3}), Json{{"url", "zarevo-plus://app/x"}}}) {
    app.emit(shell::deep_link::kNewUrlEvent, payload);
  }
  EXPECT_TRUE(navigated.empty());
  EXPECT_TRUE(reports.all().empty());
}

TEST_F(DeepLinks, ALinkBeforeMainIsKeptForMainsFirstAddress) {
  f.add("welcome", true);
  app.emit(shell::deep_link::kNewUrlEvent, Json::array({"zarevo-plus://app/voice"}));
  EXPECT_TRUE(navigated.empty());
  // The kept link wins over the one passed in: the address leads to /voice, not /image. The target
  // is percent-encoded because it travels as the url parameter of the login page.
  EXPECT_EQ(main_start_address({"zarevo-plus://app/image"}),
            web_server_url() + "/login?url=" + percent_encode(web_server_url() + "/voice"));
  // Used once: the next main opens where its own links say.
  EXPECT_EQ(main_start_address({}), web_server_url() + "/login?url=" + percent_encode(web_server_url()));
}

TEST_F(DeepLinks, ASecondStartBringsWelcomeOrMainForwardAndPassesItsLinks) {
  auto& welcome = f.add("welcome", true);
  auto& main = f.add("main");
  // Cleared so that the check after the second start shows that it was this start that gave
  // welcome the focus.
  welcome.focused = false;
  on_second_instance(app, &links, {"/usr/bin/zarevo-didu"});
  EXPECT_TRUE(welcome.focused);
  EXPECT_FALSE(main.visible);

  welcome.visible = false;
  // With welcome hidden, main is the window brought forward, and welcome stays hidden. The option
  // "--x" is passed over, and only the link is navigated to.
  on_second_instance(app, &links, {"/usr/bin/zarevo-didu", "--x", "zarevo-plus://app/docs"});
  EXPECT_EQ(navigated, std::vector<std::string>{"/docs"});
  EXPECT_TRUE(main.visible && main.focused);
  EXPECT_FALSE(welcome.visible);
}

TEST(DeepLinkHandover, ALinkLeftOutOfAHandoverIsReportedAsADeepLinkError) {
  const std::string long_link = "zarevo-plus://app/long?q=" + std::string(std::size_t{70} * 1024, 'a');
  CapturedReports reports;
  // The first list is what the second start was given, the second what was handed over.
  // "caf\xe9.txt" is missing from the handover too, but as it is no link it goes unreported.
  report_links_left_out({"/usr/bin/zarevo-didu", long_link, "zarevo-plus://app/kept", "caf\xe9.txt"},
                        {"/usr/bin/zarevo-didu", "zarevo-plus://app/kept"});
  ASSERT_EQ(reports.all().size(), 1u);
  EXPECT_EQ(reports.all()[0], std::make_pair(Level::Error, "[deep_link error] " + long_link));

  CapturedReports none;
  report_links_left_out({"/usr/bin/zarevo-didu", "zarevo-plus://app/a"},
                        {"/usr/bin/zarevo-didu", "zarevo-plus://app/a"});
  EXPECT_TRUE(none.all().empty());
}

TEST(DeepLinkPlugin, OnlyArgumentsOfItsSchemesAreLinks) {
  const shell::deep_link::Links links({"zarevo-plus"}, {"/bin/p", "zarevo-plus://app/a", "--automation"});
  EXPECT_EQ(links.start(), std::vector<std::string>{"zarevo-plus://app/a"});
  // The scheme has to open the argument and be followed by a colon, in any letter case; slashes
  // are not needed. A longer scheme, the bare word and a scheme further inside the text do not
  // count.
  EXPECT_EQ(links.links_in({"/bin/p", "zarevo-plus:x", "Zarevo-Plus://app", "zarevo-plusx://app", "zarevo-plus",
                            "http://app/zarevo-plus://app"}),
            (std::vector<std::string>{"zarevo-plus:x", "Zarevo-Plus://app"}));
}

}  // namespace
}  // namespace zarevo
