#pragma once

// Console interrupts: Ctrl-C (and Ctrl-Break where there is one) end the
// process with process::kInterruptedStatus once standard output is flushed,
// without a message, at any moment of the run.
namespace platform::interrupt {

// Installs the handling. Called once from the main thread before any other
// thread is started, so that every later thread inherits it.
void install();

// Called when a read of standard input has found nothing more, before that
// is reported. Where an interrupt also cuts a pending read short, and the
// read then looks like the end of input, this gives the interrupt the time
// to end the process first, so that it decides how the run ends. Returns
// at once where reads are never cut short, and after a while if no
// interrupt came.
void awaitPending();

}  // namespace platform::interrupt
