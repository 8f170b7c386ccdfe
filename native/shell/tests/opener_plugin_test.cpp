// Which addresses the desktop's handler may receive, and the shell plugin's open command.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "plugin_app.h"
#include "shell/plugins/shell.h"

namespace shell::opener {
namespace {

// Checks the decision about an address and the command that reports it, at two levels. The address
// table goes straight to refusal(), which gives nothing for an address that may be opened and a
// reason for one that may not. The OpenCommand tests send a message from a page through the whole
// application on a recording platform, so they see both the reply and what reached the desktop. A
// refused call must leave the platform's log empty.
constexpr const char* kAny = "<any reason>";

struct AddressCase {
  const char* address;
  std::optional<std::string> refusal;  // none: opened
};

// Schemes match without case and the reason names them in lower case, so FILE: is reported as
// "file". Nothing is trimmed: a leading space makes the address not absolute.
const AddressCase kAddresses[] = {
    {"http://127.0.0.1:47810/management/account", std::nullopt},
    {"https://www.example.test/", std::nullopt},
    {"mailto:help@example.test", std::nullopt},
    {"mailto:help@example.test?subject=Hello&body=Hi", std::nullopt},
    {"tel:+82-2-123-4567", std::nullopt},
    {"HTTPS://WWW.EXAMPLE.TEST/Account", std::nullopt},
    {"MailTo:help@example.test", std::nullopt},
    {"Tel:+1", std::nullopt},
    {"file:///etc/passwd", "the scheme \"file\" is not one of http, https, mailto and tel"},
    {"FILE:///etc/passwd", "the scheme \"file\" is not one of http, https, mailto and tel"},
    {"javascript:alert(1)", "the scheme \"javascript\" is not one of http, https, mailto and tel"},
    {"data:text/html,<b>hi</b>", "the scheme \"data\" is not one of http, https, mailto and tel"},
    {"sample-app://app/docs", "the scheme \"sample-app\" is not one of http, https, mailto and tel"},
    {"httpx://www.example.test/", "the scheme \"httpx\" is not one of http, https, mailto and tel"},
    {"", "no address"},
    {"/management/account", "not an absolute address"},
    {"//www.example.test/x", "not an absolute address"},
    {"www.example.test", "not an absolute address"},
    {" https://www.example.test/", "not an absolute address"},
    {"http:management", "the address has no host"},
    {"https:///etc/passwd", "the address has no host"},
    {"https://www.example.test/\n--new-window", "the address holds control characters"},
    {"https://www.example.test/%zz", kAny},
    {"mailto:help@example.test?attach=/etc/passwd", "mail addresses that attach files are not opened"},
    {"mailto:help@example.test?subject=x&ATTACHMENT=%7E/.ssh/id_rsa",
     "mail addresses that attach files are not opened"},
};

TEST(OpenableAddress, OnlyWebMailAndPhoneAddressesGoOut) {
  for (const auto& c : kAddresses) {
    const auto refused = refusal(c.address);
    if (!c.refusal) {
      EXPECT_EQ(refused, std::nullopt) << c.address;
    } else if (*c.refusal == kAny) {
      // The wording is left open for these rows; a refusal with some text is enough.
      EXPECT_TRUE(refused && !refused->empty()) << c.address;
    } else {
      // Both sides are optionals, so an address wrongly let through fails here too instead of
      // being dereferenced.
      EXPECT_EQ(refused, c.refusal) << c.address;
    }
  }
}

TEST(OpenableAddress, ANulByteInsideTheTextIsRefused) {
  using namespace std::string_view_literals;
  // The sv literal carries its length, so the part after the NUL reaches refusal(). As a plain C
  // string, like the table's rows, it would end at the NUL and read as an allowed address.
  EXPECT_EQ(refusal("https://www.example.test/\0file:///etc/passwd"sv), "the address holds control characters");
}

class OpenCommand : public ::testing::Test {
protected:
  // PluginApp grants the page the commands of the plugins it is given, so the rejections below
  // come from the command, not from the access table.
  testing::PluginApp f{{plugin()}};
};

TEST_F(OpenCommand, HandsAnAllowedAddressToTheDesktopAndAnswersWhenItStarted) {
  const auto reply = f.call("plugin:shell|open", {{"path", "https://www.example.test/docs"}});
  EXPECT_TRUE(reply.ok) << reply.value;
  EXPECT_EQ(reply.value, nullptr);
  // The whole log is compared, so a second launch would fail as well.
  EXPECT_EQ(f.platform.log(), std::vector<std::string>{"open_uri https://www.example.test/docs"});
}

TEST_F(OpenCommand, RefusesWithoutTouchingTheDesktop) {
  struct Case {
    Json args;
    std::string rejection;
  };
  // The second row has an allowed address and is still refused, because naming a program is an
  // error of its own.
  const Case cases[] = {
      {{{"path", "file:///etc/passwd"}},
       "not opening file:///etc/passwd: the scheme \"file\" is not one of http, https, mailto and tel"},
      {{{"path", "https://www.example.test/"}, {"with", "xterm"}},
       "invalid args `with` for command `open`: addresses open only with the desktop's default handler"},
      {{{"path", "/etc/passwd"}}, "not opening /etc/passwd: not an absolute address"},
      {{{"path", 7}}, "invalid args `path` for command `open`: invalid type: integer `7`, expected a string"},
      {Json::object(), "invalid args `path` for command `open`: command open missing required key path"},
  };
  for (const auto& c : cases) {
    const auto reply = f.call("plugin:shell|open", c.args);
    EXPECT_FALSE(reply.ok) << c.args;
    EXPECT_EQ(reply.value, c.rejection) << c.args;
  }
  // The log is not cleared between the cases, so one look at the end covers them all.
  EXPECT_TRUE(f.platform.log().empty());
}

TEST_F(OpenCommand, ANullProgramMeansTheDefaultHandler) {
  const auto reply = f.call("plugin:shell|open", {{"path", "tel:+1"}, {"with", nullptr}});
  EXPECT_TRUE(reply.ok) << reply.value;
  EXPECT_EQ(f.platform.log(), std::vector<std::string>{"open_uri tel:+1"});
}

TEST_F(OpenCommand, AHandlerThatCannotStartFailsTheCall) {
  // Must be set before the call; the platform's message then ends the rejection, after the
  // address.
  f.platform.fail_open_uri("No application is registered as handling this file");
  const auto reply = f.call("plugin:shell|open", {{"path", "mailto:help@example.test"}});
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.value, "cannot open mailto:help@example.test: No application is registered as handling this file");
}

}  // namespace
}  // namespace shell::opener
