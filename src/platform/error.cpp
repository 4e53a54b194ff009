#include "platform/error.hpp"

#include <cstddef>

namespace platform {

namespace {

// Inputs are echoed up to this many bytes; the rest is shown as "...".
constexpr std::size_t kLongestEcho = 60;

}  // namespace

std::string quoteForReport(std::string_view text) {
  static constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  const std::string_view shown = text.substr(0, kLongestEcho);
  std::string quoted = "\"";
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      quoted += "\\x";
      quoted += kHexDigits[byte >> 4U];
      quoted += kHexDigits[byte & 0x0FU];
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  if (shown.size() < text.size()) {
    quoted += "...";
  }
  return quoted;
}

}  // namespace platform
