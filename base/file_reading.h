// Reading the files users and installs hand us: only regular files (a pipe
// or device of that name would block or never end) and never more than the
// caller's limit, so a stray huge file cannot exhaust memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/platform.h"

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

// False only when nothing at all has that name (links followed): tells a
// missing file from one that is there but cannot be read as one.
bool NameExists(const std::string& FileName);

// A regular file read from its start piece by piece, for formats whose own
// counts say how much more there is: nothing is read before it is asked for,
// so a huge file costs only what its first bytes justify.
class TRegularFileReader {
public:
    // Ok, Missing (no regular file of that name) or Unreadable.
    TReadStatus Open(const std::string& FileName);
    // Reads Bytes instead, as if they were a file's (an embedded file); they
    // must outlive the reader.
    void OpenBytes(std::string_view Bytes);

    // The length when the file was opened, and what is still unread of it.
    std::uint64_t Size() const { return Length; }
    std::uint64_t Left() const { return Length - Done; }

    // The next Count bytes (at most Left()) into Out. False when the file
    // ended sooner or could not be read; Out then holds nothing to trust.
    bool Read(char* Out, std::size_t Count);

    // True when the file ends where it ended when it was opened.
    bool EndsAsOpened();

private:
    Platform::TFile File;
    std::string_view Memory;
    bool InMemory = false;
    std::uint64_t Length = 0;
    std::uint64_t Done = 0;
};
