#include "platform/parse_int.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using platform::parseInt32;

struct Case {
  std::string text;
  std::optional<std::int32_t> value;  // nullopt: the text is refused
};

void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ParseInt32 : public testing::TestWithParam<Case> {};

TEST_P(ParseInt32, AcceptsExactlyTheGrammar) {
  const Case& c = GetParam();
  EXPECT_EQ(parseInt32(c.text), c.value);
}

constexpr std::int32_t kMin = INT32_MIN;
constexpr std::int32_t kMax = INT32_MAX;

INSTANTIATE_TEST_SUITE_P(
    Table, ParseInt32,
    testing::Values(
        // Decimal literals, with leading zeros and white space of every kind.
        Case{"0", 0}, Case{"5", 5}, Case{"10", 10}, Case{"007", 7}, Case{" 5 ", 5},
        Case{"\t\n\v\f\r 42 \t\n\v\f\r", 42},
        // Hexadecimal and octal, either case of the prefix and the digits.
        Case{"0x1F", 31}, Case{"0X1f", 31}, Case{"0xabcdef", 0xabcdef}, Case{"0o17", 15},
        Case{"0O777", 511}, Case{"0x0", 0}, Case{"0o0", 0},
        // The minus sign belongs to the literal, inside any parentheses.
        Case{"-5", -5}, Case{"- 5", -5}, Case{"-0", 0}, Case{"-0x10", -16}, Case{"(-5)", -5},
        Case{"( - 5 )", -5}, Case{"((5))", 5}, Case{" ( ( 7 ) ) ", 7}, Case{"(((0o10)))", 8},
        // Wrap-around modulo 2^32, for any number of digits.
        Case{"2147483647", kMax}, Case{"2147483648", kMin}, Case{"-2147483648", kMin},
        Case{"-2147483649", kMax}, Case{"4294967295", -1}, Case{"4294967296", 0},
        Case{"4294967297", 1}, Case{"0xFFFFFFFF", -1}, Case{"0x100000000", 0},
        Case{"-0xFFFFFFFF", 1}, Case{"0o37777777777", -1},
        Case{"000000000000000000000000000000000000000012", 12},
        Case{"18446744073709551621", 5},  // 2^64 + 5
        // Refused: no literal at all.
        Case{"", std::nullopt}, Case{"   ", std::nullopt}, Case{"()", std::nullopt},
        Case{"-", std::nullopt}, Case{"0x", std::nullopt}, Case{"0X", std::nullopt},
        Case{"0o", std::nullopt}, Case{"abc", std::nullopt},
        // Refused: signs and forms outside the grammar.
        Case{"+5", std::nullopt}, Case{"--5", std::nullopt}, Case{"-(5)", std::nullopt},
        Case{"- -5", std::nullopt}, Case{"5-", std::nullopt}, Case{"1.5", std::nullopt},
        Case{"1.", std::nullopt}, Case{".5", std::nullopt}, Case{"1e3", std::nullopt},
        Case{"0b1", std::nullopt}, Case{"1_000", std::nullopt}, Case{"1,000", std::nullopt},
        Case{"0x1G", std::nullopt}, Case{"0o8", std::nullopt}, Case{"0x 5", std::nullopt},
        Case{"0 x5", std::nullopt}, Case{"x5", std::nullopt}, Case{"5h", std::nullopt},
        // Refused: two numbers, unbalanced or misplaced parentheses.
        Case{"1 2", std::nullopt}, Case{"(1)(2)", std::nullopt}, Case{"(5", std::nullopt},
        Case{"5)", std::nullopt}, Case{"((5)", std::nullopt}, Case{"(5))", std::nullopt},
        Case{")5(", std::nullopt}, Case{"(5)-", std::nullopt},
        // Refused: bytes that are not ASCII white space around a number.
        Case{std::string("5\0", 2), std::nullopt},
        Case{"\xC2\xA0"
             "5",
             std::nullopt},
        Case{"5\x1b", std::nullopt}));

TEST(ToInt32, RefusalQuotesTheTextOnOneLine) {
  try {
    platform::toInt32("a\r\nb\"\\");
    FAIL() << "expected an error";
  } catch (const platform::Error& error) {
    EXPECT_STREQ(error.what(), R"(nao e um numero inteiro: "a\x0D\x0Ab\"\\")");
  }
}

TEST(ToInt32, LongTextIsCutShortInTheReport) {
  const std::string text(1000, '9');
  const std::string longNumber = text + "x";
  try {
    platform::toInt32(longNumber);
    FAIL() << "expected an error";
  } catch (const platform::Error& error) {
    const std::string what = error.what();
    EXPECT_LT(what.size(), 120U);
    EXPECT_TRUE(what.ends_with("\"...")) << what;
  }
}

}  // namespace
