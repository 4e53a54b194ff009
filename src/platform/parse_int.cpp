/*
 * Turns text into a signed 32-bit integer in one forward pass, without building tokens or backing
 * up. parseInt32 takes a Scanner through spaces, parentheses, sign and literal; the scanning
 * helpers share it, so each starts where the last step stopped. toInt32 wraps the same parse and
 * throws where that gives no value.
 */
#include "platform/parse_int.hpp"

#include <cstddef>
#include <string>

namespace platform {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of `c` as a digit, or 16 (no digit of any base) for anything else.
std::uint32_t digitValue(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<std::uint32_t>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<std::uint32_t>(c - 'a') + 10U;
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<std::uint32_t>(c - 'A') + 10U;
  }
  return 16U;
}

// A read position in the text, moving forward only.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool atEnd() const { return pos_ == text_.size(); }
  // The character `ahead` places from here, or NUL past the end.
  char peek(std::size_t ahead = 0) const {
    // A NUL byte in the text reads the same as the end, but neither is a digit, so both stop a
    // literal.
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void advance(std::size_t count = 1) { pos_ += count; }
  bool accept(char c) {
    if (atEnd() || text_[pos_] != c) {
      return false;
    }
    ++pos_;
    return true;
  }
  void skipSpace() {
    while (!atEnd() && isSpace(text_[pos_])) {
      ++pos_;
    }
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Moves only when both prefix characters match, so "007" stays decimal with its zeros as digits.
std::uint32_t radixAfterPrefix(Scanner& in) {
  if (in.peek() == '0') {
    const char marker = in.peek(1);
    if (marker == 'x' || marker == 'X') {
      in.advance(2);
      return 16U;
    }
    if (marker == 'o' || marker == 'O') {
      in.advance(2);
      return 8U;
    }
  }
  return 10U;
}

// The digits of one literal, in unsigned arithmetic, which wraps modulo 2^32.
std::optional<std::uint32_t> scanLiteral(Scanner& in) {
  const std::uint32_t radix = radixAfterPrefix(in);
  std::uint32_t value = 0;
  bool anyDigit = false;
  for (std::uint32_t digit = digitValue(in.peek()); !in.atEnd() && digit < radix;
       digit = digitValue(in.peek())) {
    // For "4294967297" the last step is 429496729 * 10 + 7, which wraps to 1.
    value = value * radix + digit;
    anyDigit = true;
    in.advance();
  }
  // Also rejects a bare "0x", whose prefix has already been consumed.
  if (!anyDigit) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) {
  Scanner in(text);
  in.skipSpace();
  std::size_t openParentheses = 0;
  while (in.accept('(')) {
    ++openParentheses;
    in.skipSpace();
  }
  const bool negative = in.accept('-');
  if (negative) {
    in.skipSpace();
  }
  const std::optional<std::uint32_t> magnitude = scanLiteral(in);
  if (!magnitude) {
    return std::nullopt;
  }
  in.skipSpace();
  // Takes no more closings than there were openings: in "(5))" the second ")" is left over and
  // fails the atEnd check.
  for (; openParentheses > 0 && in.accept(')'); --openParentheses) {
    in.skipSpace();
  }
  if (openParentheses != 0 || !in.atEnd()) {
    return std::nullopt;
  }
  // Negated while unsigned, since signed negation could overflow: "-2147483648" gives the bits
  // 0x80000000, which convert to the lowest value.
  const std::uint32_t bits = negative ? 0U - *magnitude : *magnitude;
  return static_cast<std::int32_t>(bits);  // modulo 2^32, as C++20 defines it
}

Error notAnInteger(std::string_view text) {
  return Error{"nao e um numero inteiro: " + quoteForReport(text)};
}

std::int32_t toInt32(std::string_view text) {
  const std::optional<std::int32_t> value = parseInt32(text);
  if (!value) {
    throw notAnInteger(text);
  }
  return *value;
}

}  // namespace platform
