#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// An error that ends the thread that meets it. Its what() is the text of the
// one-line report on standard error, so it never holds a line end.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `text` between double quotes, as an error text may echo it: backslash and
// quote escaped, every byte outside printable ASCII written as \xHH, and a
// long text cut short, so that a report always stays one readable line.
std::string quoteForReport(std::string_view text);

}  // namespace platform
