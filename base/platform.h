// The operating system's calls that the standard library does not offer,
// each behind one small function, so that another system needs changes in
// this file pair only. Calls report only whether they failed; why, where a
// caller tells the user, is asked of LastError right after.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

class TFile;

enum class TCreateResult { Created, Exists, Failed };
enum class TOpenResult { Opened, NotRegular, Unreadable };
enum class TLockResult { Locked, Busy, Failed };

// Creates Path, which must not exist yet, for writing; the new file's
// permissions are the usual ones for a new file of this user.
TCreateResult CreateNewFile(const std::string& Path, TFile& File);

// For tests: while a hook is set, CreateNewFile asks it first and fails, as
// in a folder that takes no new file (permission denied), when it answers
// false. Null removes it.
using TNewFileHook = bool (*)(const std::string& Path);
void SetNewFileHook(TNewFileHook Hook);

// For tests: a power cut while a file is written. While a hook is set,
// TFile::WriteAll asks it how many of the bytes it is about to write reach
// the disk; when fewer than all, only those are written and the write fails
// as on a full disk. Null removes it.
using TWriteHook = std::size_t (*)(std::string_view Bytes);
void SetWriteHook(TWriteHook Hook);

// An open file, closed when it goes out of scope.
class TFile {
public:
    TFile() = default;
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool IsOpen() const { return Handle >= 0; }
    // Writes all of Bytes at the current position.
    bool WriteAll(std::string_view Bytes);
    // Gives the file these permission bits (best effort).
    void SetPermissions(unsigned Permissions);
    // Everything from the current position to the end into Out.
    bool ReadRest(std::string& Out);
    // Up to Count bytes from the current position into Out, fewer only at
    // the end of the file: how many were read, or -1 when reading failed.
    std::int64_t Read(char* Out, std::size_t Count);
    // Makes Bytes the whole contents: written from the start, then cut to length.
    bool Rewrite(std::string_view Bytes);
    // Flushes the contents to the disk.
    bool Sync();
    // Flushes the contents to the disk and closes; false when either failed.
    bool SyncAndClose();
    void Close();

private:
    friend TCreateResult CreateNewFile(const std::string&, TFile&);
    friend bool OpenForUpdate(const std::string&, TFile&);
    friend TOpenResult OpenForReading(const std::string&, TFile&, std::uint64_t&);
    friend bool OpenForWritingThrough(const std::string&, TFile&);
    friend TLockResult LockFile(const std::string&, TFile&);
    friend bool NamesFile(const std::string&, const TFile&);
    std::intptr_t Handle = -1;
    bool MayBreak = false;  // a pipe whose reader may go: that ends a write, not the process
};

// Opens an existing file for reading and writing in place.
bool OpenForUpdate(const std::string& Path, TFile& File);

// Opens a regular file for reading, with its length at that moment. Anything
// else (missing, a folder, a pipe, which is never waited on) is NotRegular;
// a regular file that cannot be opened is Unreadable.
TOpenResult OpenForReading(const std::string& Path, TFile& File, std::uint64_t& Length);

// Opens what Path names (a pipe, a device, a terminal) for writing as it
// is: nothing is created or cut. A pipe waits here for its reader.
bool OpenForWritingThrough(const std::string& Path, TFile& File);

// What a name stands for, links followed.
struct TFileFacts {
    bool Exists = false;
    bool Regular = false;
    bool Folder = false;
    bool Stream = false;    // a pipe or a device (a terminal is one): written through, never replaced
    bool Writable = false;  // by this process
    unsigned Permissions = 0;
    std::uint64_t Device = 0, Node = 0;  // the same pair: the same file
};
TFileFacts InspectFile(const std::string& Path);

// Why the last call on this thread failed, as far as the user can act on
// it, and the system's own words for it.
enum class TFailure { Other, NoSpace, ReadOnly, Denied, Missing };
int LastError();
TFailure FailureOf(int Error);
std::string FailureText(int Error);

// A lock that lives while its file stays open, and ends with the process
// however it ends. LockFile takes the lock on Path (made when missing)
// without waiting: Busy when another open file holds it (in this process
// or another), Failed when there is no file to lock. A name removed or
// replaced while the lock was taken is tried again, so a lock held is on
// the file Path names.
TLockResult LockFile(const std::string& Path, TFile& File);
// Whether Path still names the open File (not removed or replaced since).
bool NamesFile(const std::string& Path, const TFile& File);

// Puts From in the place of To in one step: To is the old or the new file,
// never a mixture or nothing.
bool ReplaceFile(const std::string& From, const std::string& To);
void RemoveFile(const std::string& Path);
// Makes the names in Folder durable (best effort: the change already happened).
void SyncFolder(const std::string& Folder);

// The standard input's descriptor.
constexpr int StandardInput = 0;

// Up to Count bytes from an open descriptor (a pipe, a terminal, a file) into
// Out, waiting for at least one: how many were read, 0 at the end, or -1 when
// reading failed; errno is then left as the call set it, for perror.
std::int64_t ReadDescriptor(int Descriptor, char* Out, std::size_t Count);

// The running program's own file, links resolved; empty when the system does
// not tell.
std::string ExecutablePath();

// Different for each running program, for names that must not clash.
unsigned ProcessId();
// Whether a process with this id is running now (also one of another user).
bool ProcessRunning(unsigned Id);

// Seconds since 1970-01-01 UTC.
std::int64_t SecondsSinceEpoch();

// Asks for the memory in [Start, Start + Bytes) not yet touched to come in
// huge pages (2 MiB) where the system allows it: a large array filled front
// to back then costs one page fault per 2 MiB instead of per 4 KiB. Only a
// hint; nothing changes where it is not taken.
void AdviseHugePages(void* Start, std::size_t Bytes);

// Runs Program in place of this process with the arguments Argv (ending in
// null), keeping the open files; returns only when it could not be started.
void RunInstead(const std::string& Program, char* const* Argv);

// The most memory this process has held resident at once, in bytes, since
// it started or since the last ResetPeakResident; 0 where the system does not
// tell. ResetPeakResident starts the peak over from the present: false where
// the system cannot.
std::uint64_t PeakResidentBytes();
bool ResetPeakResident();

// Wakes an event loop from any thread: Signal makes Handle readable until
// Drain. The loop watches Handle as a socket.
class TWakePipe {
public:
    TWakePipe();  // IsOpen false when the system could not make one
    ~TWakePipe();
    TWakePipe(const TWakePipe&) = delete;
    TWakePipe& operator=(const TWakePipe&) = delete;

    bool IsOpen() const { return ReadEnd >= 0; }
    std::intptr_t Handle() const { return ReadEnd; }
    void Signal();  // any thread; never blocks
    void Drain();   // the watching thread

private:
    std::intptr_t ReadEnd = -1;
    std::intptr_t WriteEnd = -1;
};

}  // namespace Platform
