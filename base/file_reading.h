// Reading the files users and installs hand us: only regular files (a pipe
// or device of that name would block or never end) and never more than the
// caller's limit, so a stray huge file cannot exhaust memory.
#pragma once

#include <cstdint>
#include <string>

enum class TReadStatus {
    Ok,
    Missing,     // no such file, or not a regular file
    TooLarge,    // larger than the limit
    Unreadable,  // could not be opened or read, or changed while it was read
};

struct TFileContent {
    TReadStatus Status = TReadStatus::Missing;
    std::string Bytes;  // the whole file when Status is Ok, else empty
};

TFileContent ReadRegularFile(const std::string& FileName, std::uintmax_t Limit);

// True when FileName names a regular file (after following links).
bool IsRegularFile(const std::string& FileName);
