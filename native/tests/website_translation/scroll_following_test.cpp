// "original" following the scrolling of "translate" on the recording platform: the script
// each "scroll" event becomes, the payloads that move nothing, and who may move "original".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "website_translation/scroll_following.h"
#include "website_translation/view_scripts.h"

namespace zarevo {
namespace {

using shell::Json;
using testing::FakeApp;

// The translated page is a foreign site, so its events are sent from an https address and need the
// matching access entries.
constexpr const char* kPage = "https://news.example/story";

// The script is compared as a whole, so the line breaks and the indentation are part of the
// expected text. The amounts stand in quotes, and scrollBy turns them into numbers.
std::string scroll_by(const std::string& x, const std::string& y) {
  return "\n            window.scrollBy('" + x + "', '" + y + "')\n        ";
}

class ScrollFollowing : public ::testing::Test {
protected:
  ScrollFollowing() {
    for (const char* key : {"plugin:event|emit", "plugin:event|emit_to"}) {
      f.access.allowed[key] = {{{false, "https://**"}, {"*"}, {}, std::nullopt}};
    }
    // The handler is registered for "scroll" from any source, so it is not this registration that
    // keeps other pages from moving original.
    f.app.listen("scroll", [this](const shell::Event& e) { on_scroll(f.app, e); });
    for (const char* label : {"main", "original", "translate"}) f.add(label, true);
  }

  // The translated page emits "scroll" with this payload (none: an emit without one).
  void emit_from(const std::string& label, const std::optional<Json>& payload) {
    // Without a payload the key is left out altogether, which is not the same as sending null.
    Json args = {{"event", "scroll"}};
    if (payload) args["payload"] = *payload;
    const auto reply = f.platform.send(label, Json{{"cmd", "plugin:event|emit"}, {"payload", args}}.dump(), kPage);
    // The emit itself succeeds even when the payload is unreadable: the page is not told that
    // nothing moved.
    ASSERT_TRUE(reply && reply->ok);
  }
  std::vector<std::string> original_scripts() { return f.platform.window("original")->scripts; }

  FakeApp f;
};

// A payload is either an object, with its keys in any order and others ignored, or an array of x
// and y. The amounts pass through a 32-bit float, so 16777217, which is 2^24 + 1, comes out as
// 16777216. Large and tiny values are written without an exponent.
TEST_F(ScrollFollowing, EachScrollOfTranslateMovesOriginalByTheSameAmounts) {
  struct Case {
    Json payload;
    std::string x, y;
  };
  const Case cases[] = {
      {{{"scroll_x", 0}, {"scroll_y", 120}}, "0", "120"},
      {Json::parse(R"({"scroll_y": 120, "scroll_x": 0})"), "0", "120"},
      {{1.5, -2}, "1.5", "-2"},
      {{{"scroll_x", -40.5}, {"scroll_y", 0.1}}, "-40.5", "0.1"},
      {{0.3333333333333333, 16777217}, "0.33333334", "16777216"},
      {{0.0000001, 1e10}, "0.0000001", "10000000000"},
      {Json::parse(R"({"scroll_x": 3, "deep": {"scroll_y": "no", "list": [null]}, "scroll_y": 4, "n": null})"), "3",
       "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload.dump());
    // Scripts pile up on the window, so they are cleared for each case.
    f.platform.window("original")->scripts.clear();
    emit_from("translate", c.payload);
    EXPECT_EQ(original_scripts(), std::vector<std::string>{scroll_by(c.x, c.y)});
  }
}

// There is no conversion: "1", null and true are not numbers, key names must match in case, and an
// array needs exactly two elements. The last emit shows that the bad ones did not end the
// listening.
TEST_F(ScrollFollowing, AnUnreadablePayloadMovesNothingAndTheNextOneStillDoes) {
  const std::optional<Json> unreadable[] = {
      std::nullopt,  // an emit without payload
      Json{{"scroll_x", 1}},
      Json::array({1}),
      Json::array({1, 2, 3}),
      Json{{"scroll_x", "1"}, {"scroll_y", 2}},
      Json{{"scroll_x", nullptr}, {"scroll_y", 2}},
      Json{{"scroll_x", true}, {"scroll_y", 2}},
      Json{{"Scroll_X", 1}, {"scroll_y", 2}},
      Json("0, 120"),
      Json(120),
  };
  for (const auto& payload : unreadable) {
    SCOPED_TRACE(payload ? payload->dump() : "none");
    emit_from("translate", payload);
  }
  EXPECT_TRUE(original_scripts().empty());
  emit_from("translate", Json::array({2, 3}));
  EXPECT_EQ(original_scripts(), std::vector<std::string>{scroll_by("2", "3")});
}

// Tries the other sources in turn: pages in other windows, the application's own emit to everyone,
// and one aimed straight at original.
TEST_F(ScrollFollowing, OnlyThePageInTranslateMovesOriginal) {
  for (const char* label : {"main", "original"}) emit_from(label, Json::array({0, 100}));
  f.app.emit("scroll", Json::array({0, 100}));
  f.app.emit_to("original", "scroll", Json::array({0, 100}));
  EXPECT_TRUE(original_scripts().empty());
  // Scrolling original reports nothing: nothing else moves.
  EXPECT_TRUE(f.platform.window("translate")->scripts.empty());
}

// The listener stays registered while original is away and finds the new window by its label at
// the next event, with nothing to set up again.
TEST_F(ScrollFollowing, WithoutOriginalNothingHappensUntilItExists) {
  f.platform.destroy_window("original");
  f.platform.clear_log();
  emit_from("translate", Json::array({0, 100}));
  EXPECT_TRUE(f.platform.log_lines("eval").empty());
  f.add("original", true);
  emit_from("translate", Json::array({0, 100}));
  EXPECT_EQ(original_scripts(), std::vector<std::string>{scroll_by("0", "100")});
}

// The text has just enough digits to read back as the same float: a third needs eight, 0.33333334,
// while 0.1 needs one. The sign of negative zero is kept.
TEST(FloatText, ShortestPlainDecimalOfTheFloat) {
  const std::pair<float, const char*> cases[] = {
      {120.0f, "120"},
      {-40.5f, "-40.5"},
      {0.1f, "0.1"},
      {0.3333333333333333f, "0.33333334"},
      {16777217.0f, "16777216"},
      {0.0000001f, "0.0000001"},
      {1e10f, "10000000000"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {-1.25e-3f, "-0.00125"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(float_text(value), text) << value;
}

}  // namespace
}  // namespace zarevo
