// Recovery copies: what a window with unsaved changes keeps on disk, so that
// a crash or a power cut loses nothing. One file per running window, named
// after its process, in the user's state folder. The file is written whole
// beside its old self and renamed over it, so it is the previous copy or the
// new one, never a mixture. Beside each copy a lock file tells whether a
// live window holds it (see TRecoveryHold).
#pragma once

#include <cstdint>
#include <memory>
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

// Makes Folder, private to the user, when missing. False, with the system's
// error number in Error when given, when it cannot.
bool MakeRecoveryFolder(const std::string& Folder, int* Error = nullptr);

// Writes the copy as the file Path, creating its folder (private to the
// user) when missing. False when it could not, with the system's error
// number in Error when given; then the previous copy at Path, if any, is as
// it was.
bool WriteRecoveryCopy(const std::string& Path, const TRecoveryCopy& Copy, int* Error = nullptr);

// Who holds a copy: the window that writes it, for as long as it runs, or a
// window offering it at start. The hold is a lock on a file beside the copy
// (".lock" in place of ".recovery") that ends with its process however that
// ends, so a copy nobody holds belongs to a run that ended, whatever became
// of its process id; and of two windows started together only one takes it.
class TRecoveryHold {
public:
    TRecoveryHold();
    ~TRecoveryHold();  // lets go, the copy kept
    TRecoveryHold(const TRecoveryHold&) = delete;
    TRecoveryHold& operator=(const TRecoveryHold&) = delete;

    // Takes the hold of the copy at CopyPath unless another process (or
    // another hold here) has it. Offered: a copy of an ended run, which must
    // still be there; where no lock can be made (a folder that takes no new
    // file) its run made none either, so it is taken unlocked. Otherwise the
    // window's own copy, which may come later, and whose hold needs a lock;
    // a failure gives the system's error number in Error.
    bool Take(const std::string& CopyPath, bool Offered, int* Error = nullptr);
    bool Held() const { return !Path.empty(); }
    // Held by a lock whose file is still there (a folder removed meanwhile
    // took it away).
    bool StillHeld() const;
    const std::string& CopyPath() const { return Path; }
    // Lets go; the lock file goes while still held, and with RemoveCopy the
    // copy before it.
    void Release(bool RemoveCopy = false);

private:
    struct TLock;
    std::unique_ptr<TLock> Lock;
    std::string Path;
};

// The lock file of the copy at CopyPath.
std::string RecoveryLockPath(const std::string& CopyPath);

// The paths of the copies in Folder, sorted by name, whether held or not
// (taking a hold tells). Lock files left without their copy by runs that
// ended are removed on the way.
std::vector<std::string> RecoveryCopiesIn(const std::string& Folder);

// The copies in Folder that nobody holds now: those of runs that ended.
std::vector<std::string> OrphanedRecoveryCopies(const std::string& Folder);

// Reads the copy at Path; none with Problem set when it cannot be read or is
// damaged.
std::optional<TRecoveryCopy> ReadRecoveryCopy(const std::string& Path, std::string& Problem);

// Renames a damaged copy aside (Path + ".damaged", or a free variant of
// it), so that it is neither offered again nor lost; the new name, or empty
// when renaming failed.
std::string SetRecoveryCopyAside(const std::string& Path);
