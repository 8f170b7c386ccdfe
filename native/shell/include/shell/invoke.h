#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "shell/json.h"

namespace shell {

// Who made a call, as the native side knows it: never taken from what the page sends.
struct Caller {
  std::string window;   // label of the calling window
  std::string webview;  // label of the calling web view (the window's own unless set apart)
  std::string url;      // address of the calling frame's document
  bool main_frame = false;
  bool local = false;  // the frame's origin is the embedded pages' origin
  // The calling document's own origin, as the engine serialises it ("null" when opaque). The
  // address counts only when it agrees: an error page or a document whose frame is on its way
  // elsewhere has an address that is not its own.
  std::string origin;
};

using Bytes = std::vector<std::uint8_t>;

// The call's body: a JSON value (as a rule an object of arguments) or raw bytes.
using Payload = std::variant<Json, Bytes>;

// A result is a JSON value; an error is a text the page receives as the rejection.
struct Reply {
  bool ok = true;
  Json value;
  // A refusal every later call of the same document, from the same address, would get too:
  // the web process may give it at once instead of sending those calls.
  bool whole_document = false;
  static Reply success(Json v = nullptr) { return {true, std::move(v)}; }
  static Reply error(std::string text) { return {false, Json(std::move(text))}; }
};

using Responder = std::function<void(Reply)>;

// One call of a command. It is answered exactly once: a second answer is ignored, and an
// invocation dropped unanswered answers with an error so that no page waits forever.
class Invocation {
public:
  Invocation(std::string command, Payload payload, Caller caller, Responder respond);
  ~Invocation();
  Invocation(Invocation&&) noexcept;
  Invocation& operator=(Invocation&&) = delete;
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;

  const std::string& command() const { return command_; }
  const Payload& payload() const { return payload_; }
  const Caller& caller() const { return caller_; }
  bool answered() const { return !respond_; }

  void resolve(Json value = nullptr);
  void reject(std::string text);
  void answer(Reply reply);

private:
  std::string command_;
  Payload payload_;
  Caller caller_;
  Responder respond_;
};

}  // namespace shell
