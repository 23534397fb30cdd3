// Saving a file's whole contents safely: the bytes go to a new file beside
// the target, flushed to disk and renamed over it, so a failure never leaves
// the old file damaged. In a folder that takes no new file, a writable file
// is written in place, its old bytes held to be put back if that write fails.
// Only a regular file (or none) is ever replaced: a pipe, a device or a
// terminal is written through as it is, and a symbolic link is followed, so
// the file it points at is replaced and the link kept.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class TSaveResult {
    Saved,
    Unwritable,   // the file cannot be created or may not be written; nothing changed
    WriteFailed,  // writing failed; the old file is whole
};

struct TSaveOptions {
    // Off: a file is only ever replaced whole, never written in place, for
    // files that must not be half-written even for a moment.
    bool InPlace = true;
    // The new file's permission bits; by default those of the file it
    // replaces, or the usual ones for a new file.
    std::optional<unsigned> Permissions;
};

// Error, when given, receives the system's error number of a failure (see
// Platform::FailureOf), 0 on success.
TSaveResult ReplaceFileContents(const std::string& FileName, std::string_view Bytes, const TSaveOptions& Options = {},
                                int* Error = nullptr);

// The same, for contents written in pieces (a report made as results come):
// the target is untouched until Finish, and stays so when the writer goes
// unfinished. A pipe or a device is written through as the pieces come.
class TFileReplacement {
public:
    TFileReplacement();
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // Saved when the pieces may come.
    TSaveResult Open(const std::string& FileName, const TSaveOptions& Options = {});
    bool Write(std::string_view Bytes);
    TSaveResult Finish();
    // The system's error number of the first failure; 0 while there was none.
    int Error() const { return ErrorNumber; }

private:
    struct TState;
    TSaveResult Fail(TSaveResult Result);
    std::unique_ptr<TState> State;
    int ErrorNumber = 0;
};// Writes contents made in pieces as safely as ReplaceFileContents: Write
// hands each piece to Put in order and returns false when Put did (or the
// contents could not be made), which leaves the old file as it was.
using TPiecePut = std::function<bool(std::string_view Piece)>;
TSaveResult ReplaceFileContentsBy(const std::string& FileName, const std::function<bool(const TPiecePut& Put)>& Write);


