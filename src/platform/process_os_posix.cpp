#include <cstdlib>

#include "platform/process_os.hpp"

namespace platform::process_os {

std::string_view pathSeparators() { return "/"; }

void terminate(int status) noexcept { std::_Exit(status); }

}  // namespace platform::process_os
