#pragma once

// A page's request for a device or a capability, as a backend reports it, and its answer.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace shell {

enum class PermissionKind { Microphone, Camera, Display, DeviceInfo, Other };
enum class PermissionState { Granted, Denied, Prompt };

struct PermissionRequest {
  std::string label;   // the window whose view asks
  std::string origin;  // the asking document's security origin, "scheme://host[:port]"
  // What is asked for in one go (a request for a microphone and a camera names both).
  std::vector<PermissionKind> kinds;
};

// The answer to one request or query, given exactly once: later answers are ignored, and one
// dropped without an answer refuses (denies), so nothing is left waiting in the engine.
template <class Value>
class OnceAnswer {
public:
  OnceAnswer() = default;
  OnceAnswer(std::function<void(Value)> done, Value refusal)
      : slot_(std::make_shared<Slot>(std::move(done), std::move(refusal))) {}

  void operator()(Value value) const {
    if (!slot_ || !slot_->done) return;
    auto done = std::exchange(slot_->done, nullptr);
    done(std::move(value));
  }
  bool answered() const { return !slot_ || !slot_->done; }

private:
  struct Slot {
    Slot(std::function<void(Value)> d, Value r) : done(std::move(d)), refusal(std::move(r)) {}
    ~Slot() {
      if (done) done(std::move(refusal));
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    std::function<void(Value)> done;
    Value refusal;
  };
  std::shared_ptr<Slot> slot_;
};

// True allows the request.
using PermissionAnswer = OnceAnswer<bool>;
using PermissionStateAnswer = OnceAnswer<PermissionState>;

}  // namespace shell
