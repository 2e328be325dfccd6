#pragma once

// A console interrupt (SIGINT) or a request to end (SIGTERM) does not end the process at
// once: it is noted, and long work stops at its next stopping point the way it stops for
// the abort marker, so that the output it writes is completed. A second signal of either
// kind ends the process at once, the system's default way.
void CatchInterrupts();
// True once an interrupt or a request to end has arrived.
bool InterruptRequested();
// Waits until Fd has something to read; false when an interrupt arrives first, so that a
// question on the terminal does not hold up a run that was asked to stop.
bool WaitUntilReadable(int Fd);
