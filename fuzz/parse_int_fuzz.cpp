// The conversion of a line of text to a 32-bit integer, against a second
// statement of its grammar written here by another method: the text is cut
// into tokens at white space, parentheses and minus signs, the tokens are
// matched against the form, and the literal's value is summed from its last
// digit up, in 64-bit arithmetic reduced modulo 2^32 at each step. Both must
// agree on every input, on whether it has a value and on which; any
// disagreement aborts with the input shown.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/parse_int.hpp"

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";
constexpr std::uint64_t kModulus = std::uint64_t{1} << 32U;
constexpr std::uint64_t kMask = kModulus - 1;

bool isBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

enum class Kind { open, close, minus, word };

struct Token {
  Kind kind;
  std::string_view text;
};

// Blanks only separate tokens; a word is a longest run of characters that
// are neither blanks, parentheses nor minus signs.
std::vector<Token> tokens(std::string_view text) {
  std::vector<Token> found;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (isBlank(c)) {
      ++at;
    } else if (c == '(' || c == ')' || c == '-') {
      found.push_back({c == '('   ? Kind::open
                       : c == ')' ? Kind::close
                                  : Kind::minus,
                       text.substr(at, 1)});
      ++at;
    } else {
      const std::size_t start = at;
      while (at < text.size() && !isBlank(text[at]) && text[at] != '(' && text[at] != ')' &&
             text[at] != '-') {
        ++at;
      }
      found.push_back({Kind::word, text.substr(start, at - start)});
    }
  }
  return found;
}

// The value of a digit in any base up to 16, or 16 for anything else.
std::uint64_t digitOf(char c) {
  constexpr std::string_view kLower = "0123456789abcdef";
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  std::size_t at = kLower.find(c);
  if (at == std::string_view::npos) {
    at = kUpper.find(c);
  }
  return at == std::string_view::npos ? 16 : at;
}

// A word that is a literal: its value modulo 2^32, summed from the last
// digit towards the first.
std::optional<std::uint64_t> literal(std::string_view word) {
  std::uint64_t radix = 10;
  std::string_view digits = word;
  if (word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    radix = 16;
    digits = word.substr(2);
  } else if (word.size() >= 2 && word[0] == '0' && (word[1] == 'o' || word[1] == 'O')) {
    radix = 8;
    digits = word.substr(2);
  }
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  std::uint64_t weight = 1;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const std::uint64_t digit = digitOf(digits[i]);
    if (digit >= radix) {
      return std::nullopt;
    }
    value = (value + digit * weight) & kMask;
    weight = (weight * radix) & kMask;
  }
  return value;
}

// The form: k opening parentheses, an optional minus sign, one literal and
// k closing parentheses, in that order.
std::optional<std::int32_t> reference(std::string_view text) {
  const std::vector<Token> found = tokens(text);
  std::size_t at = 0;
  std::size_t opened = 0;
  while (at < found.size() && found[at].kind == Kind::open) {
    ++opened;
    ++at;
  }
  const bool negative = at < found.size() && found[at].kind == Kind::minus;
  if (negative) {
    ++at;
  }
  if (at == found.size() || found[at].kind != Kind::word) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> magnitude = literal(found[at].text);
  if (!magnitude) {
    return std::nullopt;
  }
  ++at;
  std::size_t closed = 0;
  while (at < found.size() && found[at].kind == Kind::close) {
    ++closed;
    ++at;
  }
  if (at != found.size() || closed != opened) {
    return std::nullopt;
  }
  const std::uint64_t bits = negative ? (kModulus - *magnitude) & kMask : *magnitude;
  const std::int64_t value = bits >= kModulus / 2 ? static_cast<std::int64_t>(bits) - (1LL << 32)
                                                  : static_cast<std::int64_t>(bits);
  return static_cast<std::int32_t>(value);
}

void show(const char* what, std::optional<std::int32_t> value) {
  if (value) {
    std::fprintf(stderr, "%s: %d\n", what, *value);
  } else {
    std::fprintf(stderr, "%s: no value\n", what);
  }
}

[[noreturn]] void mismatch(std::string_view text, std::optional<std::int32_t> expected,
                           std::optional<std::int32_t> got, const char* where) {
  std::fprintf(stderr, "%s disagrees on %s\n", where, platform::quoteForReport(text).c_str());
  show("expected", expected);
  show("got", got);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> expected = reference(text);
  const std::optional<std::int32_t> got = platform::parseInt32(text);
  if (got != expected) {
    mismatch(text, expected, got, "parseInt32");
  }
  // toInt32 is the same conversion, with a text that has no value as an
  // error that quotes it.
  try {
    const std::int32_t value = platform::toInt32(text);
    if (!expected || value != *expected) {
      mismatch(text, expected, value, "toInt32");
    }
  } catch (const platform::Error&) {
    if (expected) {
      mismatch(text, expected, std::nullopt, "toInt32");
    }
  }
  return 0;
}
