/*
 * Tells whether a label is among those that window_labels() returns, by a linear search.
 */
#include "shell/platform.h"

#include <algorithm>

namespace shell {

bool Windows::has_window(const std::string& label) const {
  const auto labels = window_labels();
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace shell
