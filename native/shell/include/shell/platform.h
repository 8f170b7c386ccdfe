#pragma once

// The interface between the shell core and a windowing system, as one class made of facets.
// A component that needs one facet takes that facet (`Input&`, `Dialogs&`); the core and the
// application hold the whole Platform. A new operation goes into the facet of its concern (a
// new concern gets a facet header of its own, added to the bases below), with its GTK code in
// the backend's file for that concern and a recording in the fake.

#include "shell/platform/desktop.h"
#include "shell/platform/dialogs.h"
#include "shell/platform/event_loop.h"
#include "shell/platform/events.h"
#include "shell/platform/input.h"
#include "shell/platform/overlays.h"
#include "shell/platform/pointer.h"
#include "shell/platform/screens.h"
#include "shell/platform/trays.h"
#include "shell/platform/types.h"
#include "shell/platform/web_views.h"
#include "shell/platform/windows.h"

namespace shell {

class Platform : public EventLoop,
                 public Windows,
                 public WebViews,
                 public Screens,
                 public Overlays,
                 public Input,
                 public Pointer,
                 public Trays,
                 public Dialogs,
                 public Desktop {
public:
  ~Platform() override = default;
};

}  // namespace shell
