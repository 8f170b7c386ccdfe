/*
 * Chooses the language file by the system locale and looks texts up in it, checking the type at
 * each level so that a malformed file yields null.
 */
#include "windows/language.h"

#include <utility>

#include "app/locale.h"
#include "report/report.h"

namespace zarevo {

shell::Json load_i18n() {
  auto file = read_language_file(language_files(), to_app_i18n_code(system_locale()));
  if (!file.texts) fatal(file.error);
  return std::move(*file.texts);
}

const std::string* find_text(const shell::Json& texts, std::string_view section, std::string_view key) {
  if (!texts.is_object()) return nullptr;
  const auto s = texts.find(section);
  if (s == texts.end() || !s->is_object()) return nullptr;
  const auto k = s->find(key);
  if (k == s->end() || !k->is_string()) return nullptr;
  // Points into `texts`, so it lasts only as long as that object.
  return k->get_ptr<const std::string*>();
}

}  // namespace zarevo
