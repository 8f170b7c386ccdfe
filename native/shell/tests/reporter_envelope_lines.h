#pragma once

// Splitting an envelope into its three lines, for the reporter's tests.

#include <string>
#include <vector>

#include "shell/json.h"

namespace shell::report::testing {

// The lines without their line feeds; a final line feed ends the last line.
inline std::vector<std::string> envelope_lines(const std::string& envelope) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < envelope.size()) {
    const std::size_t end = envelope.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(envelope.substr(start));
      break;
    }
    lines.push_back(envelope.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The event line parsed; null when the envelope has not three lines.
inline Json event_of(const std::string& envelope) {
  const auto lines = envelope_lines(envelope);
  if (lines.size() != 3) return nullptr;
  return Json::parse(lines[2], nullptr, false);
}

}  // namespace shell::report::testing
