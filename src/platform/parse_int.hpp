#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

// Reads a line of text as a signed 32-bit integer:
//
//   text    := space* ( "(" space* )^k [ "-" space* ] literal space* ( ")" space* )^k
//   literal := decimal digits | ("0x" | "0X") hex digits | ("0o" | "0O") octal digits
//
// with the same number k >= 0 of opening and closing parentheses, and space
// the ASCII white space " \t\n\v\f\r". A literal may have any number of
// digits; its value, and its negation, wrap modulo 2^32. Every other text,
// the empty one included, has no value.
std::optional<std::int32_t> parseInt32(std::string_view text);

// The error of a text that has no value, which it quotes.
Error notAnInteger(std::string_view text);

// parseInt32, with a text that has no value as notAnInteger(text).
std::int32_t toInt32(std::string_view text);

}  // namespace platform
