// Saving a file's whole contents safely: the bytes go to a new file beside
// the target, flushed to disk and renamed over it, so a failure never leaves
// the old file damaged. In a folder that takes no new file, a writable file
// is written in place, its old bytes held to be put back if that write fails.
// A symbolic link is kept and the file it points at replaced.
#pragma once

#include <string>
#include <string_view>

enum class TSaveResult {
    Saved,
    Unwritable,   // the file cannot be created or may not be written; nothing changed
    WriteFailed,  // writing failed; the old file is whole
};

TSaveResult ReplaceFileContents(const std::string& FileName, std::string_view Bytes);
