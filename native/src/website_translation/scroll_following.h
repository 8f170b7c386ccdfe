#pragma once

// "original" follows the scrolling of "translate": the relay that website_translation_translate
// puts into the translated page emits "scroll" with each movement, and the listener here moves
// "original" by the same amounts.

#include "shell/app.h"

namespace zarevo {

// The application's "scroll" listener. It acts only on events from the page in "translate":
// any other page could otherwise move "original".
void on_scroll(shell::App& app, const shell::Event& event);

}  // namespace zarevo
