// Standard input and output at the level of file descriptors: large reads,
// complete writes, and the one-line failure messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace adlersum {

// Reads up to size bytes, retrying when a signal interrupts the call and
// waiting when a non-blocking fd has nothing yet. Returns the count (0 at
// end of input) or -1 with errno set.
ssize_t read_block(int fd, unsigned char* buf, std::size_t size);

// Writes all of [buf, buf + size), waiting as read_block does; false with
// errno set on failure.
bool write_all(int fd, const char* buf, std::size_t size);

// Moves the offset of a seekable fd back by count bytes, so that the next
// reader starts where this one stopped. Nothing can be given back to a pipe
// or a terminal, and nothing is lost by trying.
void give_back(int fd, std::size_t count);

// When fd is a pipe, asks for a pipe buffer of the given size. Best effort:
// a refusal only costs speed.
void widen_pipe(int fd, int size);

// Writes the checksum as decimal digits and a line feed; returns the length.
std::size_t format_line(std::uint32_t value, char (&line)[16]);

// "adlersum: WHAT: REASON" on standard error.
void report_failure(const char* what, int err);

} // namespace adlersum
