/*
 * Builds the table of event rules for the two views on the first call and hands out the same one
 * afterwards, so the returned reference stays valid while the program runs.
 */
#include "website_translation/view_events.h"

namespace zarevo {

const std::vector<shell::EventRules>& view_event_rules() {
  static const std::vector<shell::EventRules> rules = {
      {{"original"}, {"onWebsiteTranslationUrlChanged", "onWebsiteTitle"}, {}},
      {{"translate"},
       {"scroll", "onWebsiteTitle", "onWebsiteTranslationLoad", "onWebsiteTranslationUrlChanged",
        "onWebsiteTranslationRequest", "onWebsiteTranslationProgress", "onWebsiteTranslationTranslated"},
       {{"onWebsiteTranslationResponse", {"main"}}}},
  };
  return rules;
}

}  // namespace zarevo
