/*
 * Builds the JSON sent to the translator's pages and turns it into text. Each builder copies
 * fields of a command's arguments into an ordered object, which keeps insertion order, so moving
 * an assignment changes the order pages receive.
 */
#include "realtime_translator/payloads.h"

namespace zarevo::realtime_translator {

shell::OrderedJson init_data_payload(const ShowRealtimeTranslator& args) {
  shell::OrderedJson j = shell::OrderedJson::object();
  j["status"] = args.status;
  j["supportedLanguageSet"] = args.supported_language_set;
  j["selectedSourceLanguage"] = args.selected_source_language;
  j["selectedTargetLanguage"] = args.selected_target_language;
  j["glossaryOn"] = args.glossary_on;
  return j;
}

shell::OrderedJson language_data_payload(const RealtimeTranslatorLanguageOpen& args) {
  shell::OrderedJson j = shell::OrderedJson::object();
  j["title"] = args.title;
  j["items"] = args.items;
  j["selected"] = args.selected;
  return j;
}

shell::OrderedJson settings_select_payload(const RealtimeTranslatorSettingsSelect& args) {
  shell::OrderedJson j = shell::OrderedJson::object();
  j["viewType"] = args.view_type;
  j["textSize"] = args.text_size;
  return j;
}

std::string payload_text(const shell::OrderedJson& payload) {
  // An indent of -1 gives one line, and false leaves non-ASCII characters unescaped. With the
  // replace handler, invalid UTF-8 becomes U+FFFD instead of raising an exception.
  return payload.dump(-1, ' ', false, shell::OrderedJson::error_handler_t::replace);
}

bool emit_audio_transcript_health_check(shell::App& app, const std::string& target, bool alive) {
  return app.emit_to(target, kHealthCheck, alive);
}

}  // namespace zarevo::realtime_translator
