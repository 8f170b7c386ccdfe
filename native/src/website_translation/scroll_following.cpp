#include "website_translation/scroll_following.h"

#include "commands/records.h"
#include "website_translation/view_scripts.h"
#include "website_translation/views.h"

namespace zarevo {

void on_scroll(shell::App& app, const shell::Event& event) {
  if (event.source.native || event.source.window != kTranslateView) return;
  const std::string text = event.payload_text.empty()
                               ? event.payload.dump(-1, ' ', false, shell::Json::error_handler_t::replace)
                               : event.payload_text;
  ScrollEvent scroll;
  // Unreadable: that movement is dropped; the next one is applied as usual.
  if (read_scroll_event(text, scroll)) return;
  app.platform().evaluate_script(kOriginalView, scroll_script(scroll));
}

}  // namespace zarevo
