/*
 * Checks, over a table of paths, that baseName returns what follows the last separator, with the
 * set of separators given by the caller.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
  std::string_view path;
  std::string_view separators;
  std::string_view name;
};

class BaseName : public testing::TestWithParam<Case> {};

TEST_P(BaseName, IsTheLastComponentOfThePath) {
  EXPECT_EQ(platform::process::baseName(GetParam().path, GetParam().separators), GetParam().name);
}

// A backslash splits only when listed: "a\b\fila" stays whole under "/". With both listed, the
// last of either kind counts. A trailing separator leaves an empty name.
INSTANTIATE_TEST_SUITE_P(Table, BaseName,
                         testing::Values(Case{"fila", "/", "fila"}, Case{"./fila", "/", "fila"},
                                         Case{"/usr/local/bin/fila", "/", "fila"},
                                         Case{"a\\b\\fila", "/", "a\\b\\fila"},
                                         Case{"C:\\Program Files\\fila.exe", "/\\", "fila.exe"},
                                         Case{"C:/tmp\\x/fila.exe", "/\\", "fila.exe"},
                                         Case{"dir/", "/", ""}, Case{"", "/", ""}));

}  // namespace
