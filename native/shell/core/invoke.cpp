/*
 * Carries one command to its handler and sees that the responder is called at most once.
 * resolve(), reject() and the destructor all go through answer(), which gives the responder up as
 * it uses it.
 */
#include "shell/invoke.h"

#include <utility>

namespace shell {

Invocation::Invocation(std::string command, Payload payload, Caller caller, Responder respond)
    : command_(std::move(command)),
      payload_(std::move(payload)),
      caller_(std::move(caller)),
      respond_(std::move(respond)) {}

// The source's responder is set to null explicitly, so that its destructor sends no error for a
// command that has moved on.
Invocation::Invocation(Invocation&& other) noexcept
    : command_(std::move(other.command_)),
      payload_(std::move(other.payload_)),
      caller_(std::move(other.caller_)),
      respond_(std::exchange(other.respond_, nullptr)) {}

Invocation::~Invocation() {
  if (respond_) {
    answer(Reply::error("Command " + command_ + " ended without an answer"));
  }
}

void Invocation::resolve(Json value) {
  answer(Reply::success(std::move(value)));
}

void Invocation::reject(std::string text) {
  answer(Reply::error(std::move(text)));
}

void Invocation::answer(Reply reply) {
  if (!respond_) return;
  auto respond = std::exchange(respond_, nullptr);
  respond(std::move(reply));
}

}  // namespace shell
