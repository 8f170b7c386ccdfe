/*
 * Binds each website-translation command name to a handler that passes the arguments on to the
 * views or the language list, then ties page loads and the event rules to the same application.
 * The handlers run later, when a page invokes them, and keep nothing but a pointer to the
 * application. All but the create handler resolve the call as soon as the forwarded function
 * returns.
 */
#include "website_translation/website_translation.h"

#include "website_translation/language_list.h"
#include "website_translation/view_events.h"
#include "website_translation/views.h"

namespace zarevo {

void fill_website_translation(CommandTable& table, shell::App& app) {
  shell::App* const a = &app;
  table.fill<"website_translation_create">([a](shell::Invocation& call, const WebsiteTranslationCreate& args) {
    // The call goes along because creation can refuse the address, so the answer is left to it.
    website_translation_create(*a, call, args);
  });
  table.fill<"website_translation_resize">([a](shell::Invocation& call, const WebsiteTranslationResize& args) {
    website_translation_resize(*a, args);
    call.resolve();
  });
  table.fill<"website_translation_destroy">([a](shell::Invocation& call, const NoArgs&) {
    website_translation_destroy(*a);
    call.resolve();
  });
  table.fill<"website_translation_translate">([a](shell::Invocation& call, const WebsiteTranslationTranslate& args) {
    website_translation_translate(*a, args);
    call.resolve();
  });
  table.fill<"website_translation_reload">([a](shell::Invocation& call, const WebsiteTranslationReload& args) {
    website_translation_reload(*a, args);
    call.resolve();
  });
  table.fill<"website_translation_language_open">(
      [a](shell::Invocation& call, const WebsiteTranslationLanguageOpen& args) {
        website_translation_language_open(*a, args);
        call.resolve();
      });
  table.fill<"website_translation_language_select">(
      [a](shell::Invocation& call, const WebsiteTranslationLanguageSelect& args) {
        website_translation_language_select(*a, args);
        call.resolve();
      });
  app.on_page_load([a](const shell::PageLoadEvent& load) { on_view_page_load(*a, load); });
  // One restriction for each rule set, added once while filling.
  for (const auto& rules : view_event_rules()) app.restrict_page_events(rules);
}

}  // namespace zarevo
