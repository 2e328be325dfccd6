/*
 * Sends Text to Fd through WriteFully, with no result for the caller.
 */
#include "platform/system/terminal_output.h"

#include "platform/classes/descriptor_io.h"

void WriteToTerminal(int Fd, const std::string& Text) {
    WriteFully(Fd, Text.data(), Text.size());
}
