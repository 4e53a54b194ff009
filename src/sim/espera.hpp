#pragma once

#include <string>

#include "sim/celulas.hpp"

namespace sim {

// The main thread's wait for the end: reads `atendidos` back to back, with
// no pause, until the count read is at or above the maximum. `maxAtendidos`
// is the text as typed, converted after the first read; a text that is no
// integer is a platform::Error.
void loopInf(CelulaAtendidos& atendidos, const std::string& maxAtendidos);

}  // namespace sim
