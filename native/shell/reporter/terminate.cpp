// std::terminate: the failing thread itself sends the report (it has nothing else left to
// do), bounded by the transport's time-out, then the process aborts as it would have.

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>

#include "fatal.h"

namespace shell::report::detail {
namespace {

// Reports a std::terminate once, then hands over to the handler that was there before, or aborts.
// on_terminate() builds the event from the exception in flight and the stack, and sends it through
// the owning reporter on the failing thread, past the queue. The flag lets one thread report;
// installing clears it, so a later reporter can report again.
std::terminate_handler previous_handler = nullptr;
std::atomic_flag reporting = ATOMIC_FLAG_INIT;

std::string demangle(const char* name) {
  int status = 0;
  // __cxa_demangle returns malloc memory, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                       &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

Event terminate_event() {
  Event event;
  event.level = Level::Fatal;
  event.crashed_thread = true;
  Exception exception;
  exception.mechanism = "terminate";
  if (const std::exception_ptr current = std::current_exception()) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    // The type is null for an exception that did not come from C++ code.
    exception.type = type ? demangle(type->name()) : "unknown";
    try {
      // Rethrowing is the way to reach what(); any other type leaves the value empty, and the
      // message then ends with the type name.
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      exception.value = error.what();
    } catch (...) {
    }
    event.message = "Uncaught exception " + exception.type;
    if (!exception.value.empty()) event.message += ": " + exception.value;
  } else {
    exception.type = "std::terminate";
    exception.value = "terminate called without an active exception";
    event.message = exception.value;
  }
  void* frames[64];
  const int count = backtrace(frames, 64);
  for (int i = 0; i < count; ++i) exception.frames.push_back(reinterpret_cast<std::uintptr_t>(frames[i]));
  event.exception = std::move(exception);
  return event;
}

[[noreturn]] void on_terminate() {
  // A second terminate (from this handler, or another thread) goes straight to the abort.
  if (!reporting.test_and_set()) {
    if (Reporter* reporter = owner().load()) {
      try {
        reporter->capture_fatal(terminate_event());
        // The fatal report has gone by now; this gives reports queued earlier their chance, for at
        // most the shutdown time-out.
        reporter->flush(reporter->options().shutdown_timeout);
      } catch (...) {
      }
    }
  }
  // Must come before both calls below, since either may raise SIGABRT and spool the same crash a
  // second time.
  let_abort_pass();
  if (previous_handler) previous_handler();
  std::abort();
}

}  // namespace

void install_terminate_handler() {
  reporting.clear();
  const std::terminate_handler previous = std::set_terminate(on_terminate);
  // Storing on_terminate as its own predecessor would make it call itself without end.
  if (previous != on_terminate) previous_handler = previous;
}

void uninstall_terminate_handler() {
  // A handler that someone else set in the meantime stays in place.
  if (std::get_terminate() == on_terminate) std::set_terminate(previous_handler);
  previous_handler = nullptr;
}

}  // namespace shell::report::detail
