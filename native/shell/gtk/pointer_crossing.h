#pragma once

#include "backend.h"

namespace shell {

// Keeps NativeWindow::pointer_over from the window's crossing notices and reports each change
// (PlatformEvents::on_pointer_crossed).
void watch_pointer_crossing(NativeWindow* w);

}  // namespace shell
