/*
 * Hands out one static object, which C++ constructs once even under concurrent calls.
 */
#include "app/process_state.h"

namespace zarevo {

ProcessState& process_state() {
  static ProcessState state;
  return state;
}

}  // namespace zarevo
