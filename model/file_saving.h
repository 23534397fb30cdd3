// Saving a file's whole contents safely: the bytes go to a new file beside
// the target, flushed to disk and renamed over it, so a failure never leaves
// the old file damaged. In a folder that takes no new file, a writable file
// is written in place, its old bytes held to be put back if that write fails.
// A symbolic link is kept and the file it points at replaced.
#pragma once

#include <functional>
#include <string>
#include <string_view>

enum class TSaveResult {
    Saved,
    Unwritable,   // the file cannot be created or may not be written; nothing changed
    WriteFailed,  // writing failed; the old file is whole
};

TSaveResult ReplaceFileContents(const std::string& FileName, std::string_view Bytes);

// The same for contents made in pieces, so that a report far larger than
// anything held in memory is written as safely: Write hands each piece to
// Put in order and returns false when Put did (or the contents could not be
// made), which leaves the old file as it was.
using TPiecePut = std::function<bool(std::string_view Piece)>;
TSaveResult ReplaceFileContentsBy(const std::string& FileName, const std::function<bool(const TPiecePut& Put)>& Write);
