// The payloads of the real-time translator's windows, byte for byte: members in the records'
// order, compact, texts passed through as JSON strings.

#include <gtest/gtest.h>

#include <string>

#include "realtime_translator/payloads.h"

namespace zarevo::realtime_translator {
namespace {

using shell::OrderedJson;

// Fills argument structs by hand, runs them through the payload builders and payload_text, and
// compares the result with literal JSON, so member order, spacing and escaping are pinned
// together. Where a payload carries text that may itself be JSON or hold odd characters, the
// output is parsed again to show that it decodes to what went in. No application or platform is
// involved, and the tests share no state.
TEST(RealtimeTranslatorPayloads, InitDataKeepsItsOrderAndCarriesTheLanguageSetAsText) {
  struct Case {
    ShowRealtimeTranslator args;
    std::string text;
  };
  const Case cases[] = {
      {{"recording", R"({"en":["ko","ja"],"ko":["en"]})", "en", "ko", true},
       R"({"status":"recording","supportedLanguageSet":"{\"en\":[\"ko\",\"ja\"],\"ko\":[\"en\"]}",)"
       R"("selectedSourceLanguage":"en","selectedTargetLanguage":"ko","glossaryOn":true})"},
      // Empty texts keep all five members; false stays a boolean.
      {{"", "", "", "", false},
       R"({"status":"","supportedLanguageSet":"","selectedSourceLanguage":"","selectedTargetLanguage":"","glossaryOn":false})"},
      // Not JSON, and nothing checks it.
      {{"paused", "{not json", "zh-CN", "zh-CN", false},
       R"({"status":"paused","supportedLanguageSet":"{not json","selectedSourceLanguage":"zh-CN",)"
       R"("selectedTargetLanguage":"zh-CN","glossaryOn":false})"},
  };
  for (const auto& c : cases) {
    const std::string text = payload_text(init_data_payload(c.args));
    EXPECT_EQ(text, c.text);
    // Decoded, the language set is the very text the command was given.
    EXPECT_EQ(OrderedJson::parse(text)["supportedLanguageSet"], c.args.supported_language_set);
  }
}

TEST(RealtimeTranslatorPayloads, LanguageDataIsTitleItemsSelectedWhateverTheReadingOrder) {
  // The fields are assigned as items, selected, title, while the expected text runs title, items,
  // selected: the order belongs to the builder, not to the caller.
  RealtimeTranslatorLanguageOpen args;
  args.items = R"([{"id":"en","label":"English"},{"id":"ko","label":"한국어"}])";
  args.selected = "ko";
  args.title = "Select source language";
  const std::string text = payload_text(language_data_payload(args));
  EXPECT_EQ(text, R"({"title":"Select source language","items":"[{\"id\":\"en\",\"label\":\"English\"},)"
                  R"({\"id\":\"ko\",\"label\":\"한국어\"}]","selected":"ko"})");
  // Two parses are needed: the first yields items as a string, the second turns that string into
  // the array.
  const auto items = OrderedJson::parse(OrderedJson::parse(text)["items"].get<std::string>());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]["label"], "한국어");
}

TEST(RealtimeTranslatorPayloads, SettingsSelectIsViewTypeThenTextSize) {
  struct Case {
    RealtimeTranslatorSettingsSelect args;
    std::string text;
  };
  // Values are not checked against a known set: an empty view type and the size "huge" come out as
  // given.
  const Case cases[] = {
      {{"all", "md"}, R"({"viewType":"all","textSize":"md"})"},
      {{"trans", "md"}, R"({"viewType":"trans","textSize":"md"})"},
      {{"trans", "lg"}, R"({"viewType":"trans","textSize":"lg"})"},
      {{"", "huge"}, R"({"viewType":"","textSize":"huge"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(payload_text(settings_select_payload(c.args)), c.text);
  // The pages' defaults: 34 characters; with "trans", 36.
  EXPECT_EQ(payload_text(settings_select_payload({"all", "md"})).size(), 34u);
  EXPECT_EQ(payload_text(settings_select_payload({"trans", "md"})).size(), 36u);
}

TEST(RealtimeTranslatorPayloads, TextsAreEscapedOnlyWhereJsonMustAndReadBackUnchanged) {
  const std::string odd = std::string("q\"b\\s/\b\f\n\r\t") + '\x01' + '\x7f' + "日本語";
  const std::string text = payload_text(settings_select_payload({odd, "xs"}));
  EXPECT_EQ(text,
            std::string(R"({"viewType":"q\"b\\s/\b\f\n\r\t\u0001)") + '\x7f' + "日本語" + R"(","textSize":"xs"})");
  EXPECT_EQ(OrderedJson::parse(text)["viewType"], odd);
}

}  // namespace
}  // namespace zarevo::realtime_translator
