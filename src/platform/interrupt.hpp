#pragma once

// Console interrupts: Ctrl-C (and Ctrl-Break where there is one) end the
// process with process::kInterruptedStatus once standard output is flushed,
// without a message, at any moment of the run.
namespace platform::interrupt {

// Installs the handling. Called once from the main thread before any other
// thread is started, so that every later thread inherits it.
void install();

}  // namespace platform::interrupt
