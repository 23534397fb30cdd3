// Recovery copies: what a window with unsaved changes keeps on disk, so that
// a crash or a power cut loses nothing. One file per running window, named
// after its process, in the user's state folder. The file is written whole
// beside its old self and renamed over it, so it is the previous copy or the
// new one, never a mixture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TRecoveryCopy {
    unsigned ProcessId = 0;
    std::int64_t Time = 0;      // seconds since 1970 UTC, when it was taken
    std::string FileName;       // the file the machine belongs to; empty when never saved
    std::string MachineBytes;   // the machine as its .mch file would hold it
    std::string TestsText;      // the Tests panel's unsaved tests as a .tests file; may be empty
};

// The copy as stored.
std::string RecoveryCopyBytes(const TRecoveryCopy& Copy);
// A stored copy read back; none when the bytes are damaged or not a
// recovery copy at all, with Problem saying what is wrong.
std::optional<TRecoveryCopy> ParseRecoveryCopy(std::string_view Bytes, std::string& Problem);

// $XDG_STATE_HOME/vostrel/recovery/, or ~/.local/state/vostrel/recovery/
// when that variable is unset or not absolute; with a trailing separator.
// Empty when neither gives a folder.
std::string RecoveryFolder();
// The copy of the process Id in Folder.
std::string RecoveryCopyPath(const std::string& Folder, unsigned ProcessId);
// The process a name made by RecoveryCopyPath belongs to; none for any other name.
std::optional<unsigned> RecoveryCopyOwner(std::string_view FileName);

// Writes the copy as the file Path, creating its folder (private to the
// user) when missing. False when it could not; then the previous copy at
// Path, if any, is as it was.
bool WriteRecoveryCopy(const std::string& Path, const TRecoveryCopy& Copy);

// The paths of the copies in Folder whose processes are gone, sorted by
// name. Copies of running processes belong to other windows and are left
// alone.
std::vector<std::string> OrphanedRecoveryCopies(const std::string& Folder);

// Reads the copy at Path; none with Problem set when it cannot be read or is
// damaged.
std::optional<TRecoveryCopy> ReadRecoveryCopy(const std::string& Path, std::string& Problem);

// Renames a damaged copy aside (Path + ".damaged", or a free variant of
// it), so that it is neither offered again nor lost; the new name, or empty
// when renaming failed.
std::string SetRecoveryCopyAside(const std::string& Path);
