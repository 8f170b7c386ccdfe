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

}  // namespace zarevo
