#include "system_settings.h"

#include <string>

#include "report.h"

namespace zarevo {

void open_system_settings_page(shell::App&, SystemSettingsPage page) {
  switch (page) {
    case SystemSettingsPage::Accessibility:
    case SystemSettingsPage::ScreenRecording:
      return;
    case SystemSettingsPage::StartupApps:
      // This build has no opener for the desktop's start-up settings; say so rather than
      // pretend the page opened.
      report(Level::Error,
             "open_system_settings: the " + std::string(name(page)) + " settings page is not available in this build");
      return;
  }
}

}  // namespace zarevo
