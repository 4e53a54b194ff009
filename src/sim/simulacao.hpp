#pragma once

#include "platform/env.hpp"

namespace sim {

// The main thread's run, up to its end: asks for the capacity of the line
// and the number of clients to serve, starts three cashiers and the arrival
// thread, waits until that many clients have been served and writes "Fim".
// The workers it started may still run when it returns. An error of the
// main thread (input that ends at a prompt, a number to serve that is no
// integer) escapes as a platform::Error.
void simulaAtendimento(platform::Env& env);

}  // namespace sim
