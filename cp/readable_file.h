// SPDX-License-Identifier: MIT
// Opening the files the user names for reading, so that no input can block a program or make it read
// without end, and every failure names the system's reason.
//
// Only a regular file is read. Anything else the name may lead to (a FIFO with no writer, a terminal,
// a device such as /dev/zero, a socket, a folder) is refused without blocking: the file is opened
// non-blocking, looked at with fstat and only then read. A text input is read whole, up to a size
// limit of its own, so that a file of many gigabytes is refused by its size before any of it is kept.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace orb {

// Opens `path` for reading when it is a regular file (a symbolic link to one is followed): the
// descriptor, in blocking mode, close-on-exec. -1 otherwise, with `why` set to the reason ("No such
// file or directory", "Permission denied", "Is a directory", "not a regular file (a FIFO)").
int OpenRegularFile(const std::string& path, std::string& why);

// The same file as a binary stdio stream; null with `why` set otherwise.
std::FILE* OpenRegularStream(const std::string& path, std::string& why);

// Empty when `path` opens for reading as a regular file; otherwise the reason, as OpenRegularFile
// gives it.
std::string WhyUnreadable(const std::string& path);

// Reads the whole of the regular file `path` into `text`, at most `maxBytes` bytes of it. Empty on
// success; otherwise the reason: OpenRegularFile's, a read error's strerror text, or, for a file
// larger than the limit, "larger than LIMIT, the most this file may hold" (the limit in bytes, KiB
// or MiB as it divides). A name that holds a NUL character is refused.
std::string ReadTextFile(const std::string& path, size_t maxBytes, std::string& text);

// A size for a message: "N bytes", "N KiB" or "N MiB", the largest unit that divides it.
std::string SizeText(size_t bytes);

}  // namespace orb
