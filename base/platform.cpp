// The POSIX side; a port to another system replaces this file.
#include "base/platform.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

namespace Platform {

namespace {

int Fd(std::intptr_t Handle) { return static_cast<int>(Handle); }

// Null means no hook. A new-file hook that returns false refuses the creation; a write hook
// returns how many of the bytes may go through. Atomic, so a hook can be set while other threads
// use files.
std::atomic<TNewFileHook> NewFileHook{nullptr};
std::atomic<TWriteHook> WriteHook{nullptr};

}  // namespace

TFile::~TFile() { Close(); }

void SetWriteHook(TWriteHook Hook) { WriteHook.store(Hook); }

// Loops because one write may take only part of the bytes. The write hook can shorten them first:
// if it answers 3 for 10 bytes, 3 are written and the call then fails with ENOSPC, as on a full
// disk.
bool TFile::WriteAll(std::string_view Bytes) {
    bool CutShort = false;
    if (const TWriteHook Hook = WriteHook.load()) {
        const std::size_t Reaching = Hook(Bytes);
        if (Reaching < Bytes.size()) {
            Bytes = Bytes.substr(0, Reaching);
            CutShort = true;
        }
    }
    // A reader gone from a pipe signals the writer, which would end it: the
    // signal is held back for this thread and taken, and the write fails.
    sigset_t Pipe, Before;
    sigemptyset(&Pipe);
    sigaddset(&Pipe, SIGPIPE);
    if (MayBreak) pthread_sigmask(SIG_BLOCK, &Pipe, &Before);
    bool Broken = false;
    while (!Bytes.empty()) {
        const ssize_t Written = ::write(Fd(Handle), Bytes.data(), Bytes.size());
        if (Written < 0) {
            if (errno == EINTR) continue;
            Broken = true;
            break;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(Written));
    }
    if (MayBreak) {
        // The signal calls below may change errno, and LastError() has to report the failed write.
        const int Error = errno;
        sigset_t Pending;
        sigpending(&Pending);
        // The signal must be taken before the old mask returns, or it would be delivered at that
        // moment. If the caller had SIGPIPE blocked already, a pending one is left to it. The zero
        // timeout keeps the wait from blocking.
        if (sigismember(&Pending, SIGPIPE) && !sigismember(&Before, SIGPIPE)) {
            const timespec Now{0, 0};
            sigtimedwait(&Pipe, nullptr, &Now);
        }
        pthread_sigmask(SIG_SETMASK, &Before, nullptr);
        errno = Error;
    }
    if (Broken) return false;
    if (CutShort) errno = ENOSPC;
    return !CutShort;
}

// Appends to Out from the current position to the end. On failure Out keeps what was read up to
// then.
bool TFile::ReadRest(std::string& Out) {
    char Buffer[1 << 16];
    for (;;) {
        const ssize_t Got = ::read(Fd(Handle), Buffer, sizeof Buffer);
        if (Got == 0) return true;
        if (Got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        Out.append(Buffer, static_cast<std::size_t>(Got));
    }
}

// Keeps reading until Count bytes are in or the file ends, so a result below Count means the end
// was reached. An error gives -1 even when some bytes have already arrived in Out.
std::int64_t TFile::Read(char* Out, std::size_t Count) {
    std::size_t Done = 0;
    while (Done < Count) {
        const ssize_t Got = ::read(Fd(Handle), Out + Done, Count - Done);
        if (Got == 0) break;
        if (Got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        Done += static_cast<std::size_t>(Got);
    }
    return static_cast<std::int64_t>(Done);
}

// Cuts the file only after the new bytes are written: 4 bytes over an old 10 leave 6 stale ones
// until ftruncate drops them. A failed write skips the cut, so the old tail stays.
bool TFile::Rewrite(std::string_view Bytes) {
    return ::lseek(Fd(Handle), 0, SEEK_SET) == 0 && WriteAll(Bytes) &&
           ::ftruncate(Fd(Handle), static_cast<off_t>(Bytes.size())) == 0;
}

bool TFile::Sync() { return ::fsync(Fd(Handle)) == 0; }

void TFile::SetPermissions(unsigned Permissions) { ::fchmod(Fd(Handle), static_cast<mode_t>(Permissions & 07777)); }

bool TFile::SyncAndClose() {
    const int Descriptor = Fd(Handle);
    // Given up first, so that a later Close() or the destructor cannot close the same number
    // again, which may by then belong to another file. The close below runs even when fsync fails.
    Handle = -1;
    const bool Synced = ::fsync(Descriptor) == 0;
    const bool Closed = ::close(Descriptor) == 0;
    return Synced && Closed;
}

void TFile::Close() {
    if (Handle >= 0) ::close(Fd(Handle));
    Handle = -1;
    MayBreak = false;
}

void SetNewFileHook(TNewFileHook Hook) { NewFileHook.store(Hook); }

TCreateResult CreateNewFile(const std::string& Path, TFile& File) {
    if (const TNewFileHook Hook = NewFileHook.load(); Hook && !Hook(Path)) {
        // Gives a refusal by the hook the error of a real one, which FailureOf turns into Denied.
        errno = EACCES;
        return TCreateResult::Failed;
    }
    // 0666 lets the umask decide, as for any newly created file.
    const int Descriptor = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Descriptor < 0) return errno == EEXIST ? TCreateResult::Exists : TCreateResult::Failed;
    File.Handle = Descriptor;
    return TCreateResult::Created;
}

bool OpenForUpdate(const std::string& Path, TFile& File) {
    const int Descriptor = ::open(Path.c_str(), O_RDWR | O_CLOEXEC);
    if (Descriptor < 0) return false;
    // Closed only once the new descriptor is there: when opening fails, File still holds what it
    // held before.
    File.Close();
    File.Handle = Descriptor;
    return true;
}

TOpenResult OpenForReading(const std::string& Path, TFile& File, std::uint64_t& Length) {
    File.Close();
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe; the type is
    // checked afterwards on the descriptor itself, so the name cannot come to mean another file in
    // between.
    const int Descriptor = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Descriptor < 0) {
        struct stat Status {};
        // Tells a regular file that refuses to open from a name that is absent or something else.
        // A name that stat cannot reach also counts as NotRegular.
        return ::stat(Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode) ? TOpenResult::Unreadable
                                                                     : TOpenResult::NotRegular;
    }
    File.Handle = Descriptor;
    struct stat Status {};
    if (::fstat(Descriptor, &Status) != 0) {
        File.Close();
        return TOpenResult::Unreadable;
    }
    if (!S_ISREG(Status.st_mode)) {
        File.Close();
        return TOpenResult::NotRegular;
    }
    Length = static_cast<std::uint64_t>(Status.st_size);
    return TOpenResult::Opened;
}

bool OpenForWritingThrough(const std::string& Path, TFile& File) {
    // Neither creates nor empties anything: the bytes go into what already has the name. O_NOCTTY
    // keeps a terminal opened here from becoming the controlling one. Opening a pipe waits until
    // it has a reader.
    const int Descriptor = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (Descriptor < 0) return false;
    File.Close();
    File.Handle = Descriptor;
    // Set after Close(), which clears it. It makes WriteAll hold back SIGPIPE.
    File.MayBreak = true;
    return true;
}

TFileFacts InspectFile(const std::string& Path) {
    TFileFacts Facts;
    struct stat Status {};
    // Follows links, so a dangling link reads as not existing, as does any other failure of stat.
    if (::stat(Path.c_str(), &Status) != 0) return Facts;
    Facts.Exists = true;
    Facts.Regular = S_ISREG(Status.st_mode);
    Facts.Folder = S_ISDIR(Status.st_mode);
    Facts.Stream = S_ISFIFO(Status.st_mode) || S_ISCHR(Status.st_mode) || S_ISBLK(Status.st_mode);
    Facts.Device = static_cast<std::uint64_t>(Status.st_dev);
    Facts.Node = static_cast<std::uint64_t>(Status.st_ino);
    Facts.Writable = ::access(Path.c_str(), W_OK) == 0;
    Facts.Permissions = Status.st_mode & 07777;
    return Facts;
}

int LastError() { return errno; }

TFailure FailureOf(int Error) {
    switch (Error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return TFailure::NoSpace;
        case EROFS: return TFailure::ReadOnly;
        case EACCES:
        case EPERM: return TFailure::Denied;
        case ENOENT:
        // ENOTDIR arises when a part of the path before the last is no folder, so the file cannot
        // be there either.
        case ENOTDIR: return TFailure::Missing;
        default: return TFailure::Other;
    }
}

std::string FailureText(int Error) { return std::error_code(Error, std::generic_category()).message(); }

// Takes an exclusive lock without waiting. The lock belongs to the open descriptor, so it lasts
// while File stays open and goes when it is closed. After locking, the name is looked up again and
// must still lead to the same device and inode; otherwise the next attempt opens the name afresh,
// up to 16 times.
TLockResult LockFile(const std::string& Path, TFile& File) {
    File.Close();
    for (int Attempt = 0; Attempt < 16; ++Attempt) {
        // A folder that takes no new file may still hold the lock file: a
        // lock needs no writing.
        int Descriptor = ::open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (Descriptor < 0 && (errno == EACCES || errno == EROFS))
            Descriptor = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (Descriptor < 0) return TLockResult::Failed;
        if (::flock(Descriptor, LOCK_EX | LOCK_NB) != 0) {
            // Saved because close may overwrite the errno that LastError() is to report.
            const int Error = errno;
            ::close(Descriptor);
            errno = Error;
            return Error == EWOULDBLOCK ? TLockResult::Busy : TLockResult::Failed;
        }
        struct stat Held {}, Named {};
        if (::fstat(Descriptor, &Held) == 0 && ::lstat(Path.c_str(), &Named) == 0 && Held.st_dev == Named.st_dev &&
            Held.st_ino == Named.st_ino) {
            File.Handle = Descriptor;
            return TLockResult::Locked;
        }
        // Its holder removed the name before letting go: the lock taken is
        // on a file no one will look for again.
        ::close(Descriptor);
    }
    return TLockResult::Failed;
}

// Compares device and inode, not paths. lstat does not follow links, so a link put in place of the
// file does not match even if it points to it.
bool NamesFile(const std::string& Path, const TFile& File) {
    struct stat Held {}, Named {};
    return File.IsOpen() && ::fstat(Fd(File.Handle), &Held) == 0 && ::lstat(Path.c_str(), &Named) == 0 &&
           Held.st_dev == Named.st_dev && Held.st_ino == Named.st_ino;
}

// rename swaps the name in one step, so others see either the old file or the new one. It fails
// when the two paths lie on different file systems.
bool ReplaceFile(const std::string& From, const std::string& To) { return ::rename(From.c_str(), To.c_str()) == 0; }

void RemoveFile(const std::string& Path) { ::unlink(Path.c_str()); }

// A new or renamed entry is sure to survive a crash only once its folder is synced too. Failures
// are not reported.
void SyncFolder(const std::string& Folder) {
    const int Descriptor = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Descriptor < 0) return;
    ::fsync(Descriptor);
    ::close(Descriptor);
}

unsigned ProcessId() { return static_cast<unsigned>(::getpid()); }

bool ProcessRunning(unsigned Id) {
    // kill treats 0 as the caller's own process group, and a number above the maximum would turn
    // negative, which also addresses groups.
    if (Id == 0 || Id > static_cast<unsigned>(std::numeric_limits<pid_t>::max())) return false;
    // Signal 0 only asks; EPERM means the process is there but not ours.
    return ::kill(static_cast<pid_t>(Id), 0) == 0 || errno == EPERM;
}

std::int64_t SecondsSinceEpoch() { return static_cast<std::int64_t>(::time(nullptr)); }

void AdviseHugePages(void* Start, std::size_t Bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t Huge = std::uintptr_t{2} << 20;
    const auto From = reinterpret_cast<std::uintptr_t>(Start);
    // Rounds inwards to whole 2 MiB pages, so memory outside the range is not advised: a start at
    // 3 MiB with 5 MiB of room gives 4 to 8 MiB. A range without a whole page gives none.
    const std::uintptr_t Begin = (From + Huge - 1) & ~(Huge - 1);
    const std::uintptr_t End = (From + Bytes) & ~(Huge - 1);
    if (End > Begin) ::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
#else
    (void)Start, (void)Bytes;
#endif
}

// One successful read, which may bring fewer than Count bytes; only interruptions are retried,
// unlike TFile::Read, which goes on until Count.
std::int64_t ReadDescriptor(int Descriptor, char* Out, std::size_t Count) {
    for (;;) {
        const ssize_t Got = ::read(Descriptor, Out, Count);
        if (Got >= 0 || errno != EINTR) return Got;
    }
}

std::string ExecutablePath() {
    std::error_code Error;
    const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe", Error);
    return Error ? std::string() : Exe.string();
}

// Returns only when execv fails; on success the new program replaces this process and no
// destructors run.
void RunInstead(const std::string& Program, char* const* Argv)
{
    ::execv(Program.c_str(), Argv);
}

TWakePipe::TWakePipe() {
    int Ends[2];
    // Both ends are non-blocking: Signal() must not wait on a full pipe, and Drain() ends when the
    // pipe is empty instead of waiting for more.
    if (::pipe2(Ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    ReadEnd = Ends[0];
    WriteEnd = Ends[1];
}

TWakePipe::~TWakePipe() {
    if (ReadEnd >= 0) ::close(Fd(ReadEnd));
    if (WriteEnd >= 0) ::close(Fd(WriteEnd));
}

void TWakePipe::Signal() {
    const char Byte = 1;
    if (WriteEnd >= 0 && ::write(Fd(WriteEnd), &Byte, 1) < 0) {
        // A full pipe already holds a wake-up that has not been served.
    }
}

void TWakePipe::Drain() {
    char Buffer[64];
    while (ReadEnd >= 0 && ::read(Fd(ReadEnd), Buffer, sizeof Buffer) > 0) {
    }
}

std::uint64_t PeakResidentBytes() {
    // "VmHWM:   123456 kB" in the process's status.
    const int Handle = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (Handle < 0) return 0;
    char Text[4096];
    const ssize_t Got = ::read(Handle, Text, sizeof Text - 1);
    ::close(Handle);
    if (Got <= 0) return 0;
    Text[Got] = 0;
    const char* Field = std::strstr(Text, "VmHWM:");
    // Skips the six characters of the label; strtoull passes over the blanks. For 123456 kB the
    // result is 126418944 bytes; 0 stands for unknown.
    return Field ? std::strtoull(Field + 6, nullptr, 10) * 1024 : 0;
}

bool ResetPeakResident() {
    const int Handle = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (Handle < 0) return false;
    // Makes the kernel set the peak back to the current resident size, so PeakResidentBytes() then
    // covers only what follows.
    const bool Done = ::write(Handle, "5", 1) == 1;
    ::close(Handle);
    return Done;
}

}  // namespace Platform
