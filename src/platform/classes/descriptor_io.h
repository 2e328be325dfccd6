#pragma once

#include <cstddef>

// Reads and writes on a file descriptor that go on after a partial transfer or an
// interrupted call; each returns the bytes moved, fewer than Count only at the end of the
// file or on an error.
size_t ReadFully(int Fd, void* Buffer, size_t Count);
size_t WriteFully(int Fd, const void* Buffer, size_t Count);
