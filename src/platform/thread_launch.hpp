#pragma once

#include <functional>

namespace platform::thread {

// Starts a detached thread that runs `body`, in the way of the platform.
void launch(std::function<void()> body);

}  // namespace platform::thread
