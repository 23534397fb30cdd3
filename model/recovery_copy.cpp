/*
 * Keeps a machine, its file name and its tests text in one file per process, so that work left by
 * a run that ended can be found and read back. Copies are turned to bytes and replaced whole on
 * disk; reading goes the other way through a strict front-to-back parser. A lock file with the
 * same stem as the copy tells whether a live window owns it: a hold keeps that lock, and the
 * search for orphaned copies tries to take it. Both sides find the lock through the copy's path
 * alone, so the naming functions must stay in step.
 */
#include "model/recovery_copy.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/file_reading.h"
#include "base/platform.h"
#include "model/file_saving.h"

// The stored form: a header line, then one line per field. Numbers are
// decimal; each byte field gives its length on its line and its bytes
// follow with a line end, so any bytes at all (a file name with a line end,
// a machine) come back exactly:
//   VOSTREL RECOVERY COPY 1
//   process 1234
//   time 1765000000
//   file 12
//   /home/a/x.mch
//   machine 345
//   ...345 bytes...
//   tests 0
//
//   end

namespace {

const std::string_view Header = "VOSTREL RECOVERY COPY 1\n";
const std::string_view Ending = "end\n";
const std::string_view CopyPrefix = "vostrel-";
const std::string_view CopySuffix = ".recovery";
const std::string_view LockSuffix = ".lock";
// Far above any machine a window can hold; a larger file is not a copy.
constexpr std::uintmax_t LargestCopy = std::uintmax_t{1} << 31;

// The length counts Bytes alone, without the line end written after them.
void PutBytes(std::string& Out, std::string_view Name, std::string_view Bytes) {
    Out.append(Name).append(" ").append(std::to_string(Bytes.size())).append("\n");
    Out.append(Bytes).append("\n");
}

// Reads the stored form front to back; each step fails with a message
// naming what it expected.
class TCopyReader {
public:
    explicit TCopyReader(std::string_view Bytes) : Rest(Bytes) {}

    // The literals passed here end in a line end, which the message leaves out.
    bool Literal(std::string_view Text) {
        if (!Rest.starts_with(Text)) return Fail("expected \"" + std::string(Text.substr(0, Text.size() - 1)) + "\"");
        Rest.remove_prefix(Text.size());
        return true;
    }
    // "NAME NUMBER\n"
    template <typename TNumber>
    bool Number(std::string_view Name, TNumber& Value) {
        // The size is compared before Rest[Name.size()] is read, and the space keeps a longer
        // field name with the same beginning from matching.
        if (!Rest.starts_with(Name) || Rest.size() <= Name.size() || Rest[Name.size()] != ' ')
            return Fail("expected the field \"" + std::string(Name) + "\"");
        Rest.remove_prefix(Name.size() + 1);
        const auto LineEnd = Rest.find('\n');
        if (LineEnd == std::string_view::npos) return Fail("the field \"" + std::string(Name) + "\" is cut off");
        const std::string_view Digits = Rest.substr(0, LineEnd);
        // from_chars stops at the first character that does not fit, so End must be the end of the
        // line: "12x" is refused, as is a number too large for TNumber.
        auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
        if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size())
            return Fail("the field \"" + std::string(Name) + "\" holds no number");
        Rest.remove_prefix(LineEnd + 1);
        return true;
    }
    // "NAME LENGTH\nBYTES\n"
    bool Bytes(std::string_view Name, std::string& Value) {
        std::size_t Length = 0;
        if (!Number(Name, Length)) return false;
        // The closing line end must exist too, hence >= and not >. With Rest "abc\nend\n" a length
        // of 3 finds it at Rest[3]; a length of 8 equals the size and is refused. It also keeps
        // Length + 1 from overflowing.
        if (Length >= Rest.size() || Rest[Length] != '\n')
            return Fail("the field \"" + std::string(Name) + "\" is shorter than its length says");
        Value.assign(Rest.substr(0, Length));
        Rest.remove_prefix(Length + 1);
        return true;
    }
    bool AtEnd() { return Rest.empty() || Fail("bytes follow the end"); }
    const std::string& Problem() const { return Message; }

private:
    // Returns false so that a step can report and fail in one statement; the first message is the
    // one kept.
    bool Fail(std::string Why) {
        if (Message.empty()) Message = std::move(Why);
        return false;
    }
    std::string_view Rest;
    std::string Message;
};

}  // namespace

std::string RecoveryCopyBytes(const TRecoveryCopy& Copy) {
    std::string Out(Header);
    Out.append("process ").append(std::to_string(Copy.ProcessId)).append("\n");
    Out.append("time ").append(std::to_string(Copy.Time)).append("\n");
    PutBytes(Out, "file", Copy.FileName);
    PutBytes(Out, "machine", Copy.MachineBytes);
    PutBytes(Out, "tests", Copy.TestsText);
    Out.append(Ending);
    return Out;
}

std::optional<TRecoveryCopy> ParseRecoveryCopy(std::string_view Bytes, std::string& Problem) {
    TRecoveryCopy Copy;
    TCopyReader Reader(Bytes);
    // Tested apart from the reader so that a foreign file gets a plain message instead of one
    // about an expected line.
    if (!Bytes.starts_with(Header)) {
        Problem = "not a recovery copy";
        return std::nullopt;
    }
    // The order must match RecoveryCopyBytes. The chain stops at the first step that fails, and
    // the fields read until then are dropped with Copy.
    if (Reader.Literal(Header) && Reader.Number("process", Copy.ProcessId) && Reader.Number("time", Copy.Time) &&
        Reader.Bytes("file", Copy.FileName) && Reader.Bytes("machine", Copy.MachineBytes) &&
        Reader.Bytes("tests", Copy.TestsText) && Reader.Literal(Ending) && Reader.AtEnd())
        return Copy;
    Problem = Reader.Problem();
    return std::nullopt;
}

std::string RecoveryFolder() {
    std::filesystem::path Base;
    const char* State = std::getenv("XDG_STATE_HOME");
    // An unset, empty or relative XDG_STATE_HOME falls through to HOME.
    if (State && std::filesystem::path(State).is_absolute()) {
        Base = State;
    } else {
        const char* Home = std::getenv("HOME");
        // With no usable base the result is empty, which callers must tell from a folder.
        if (!Home || !*Home) return {};
        Base = std::filesystem::path(Home) / ".local" / "state";
    }
    return (Base / "vostrel" / "recovery").string() + "/";
}

// Folder must end in a slash, as RecoveryFolder's result does, because the name is appended
// directly.
std::string RecoveryCopyPath(const std::string& Folder, unsigned ProcessId) {
    return Folder + std::string(CopyPrefix) + std::to_string(ProcessId) + std::string(CopySuffix);
}

std::optional<unsigned> RecoveryCopyOwner(std::string_view FileName) {
    if (!FileName.starts_with(CopyPrefix) || !FileName.ends_with(CopySuffix)) return std::nullopt;
    // The subtraction cannot wrap: the prefix holds no dot and the suffix starts with one, so they
    // never overlap. "vostrel-1234.recovery" has 21 characters, and 21 - 8 - 9 leaves the 4
    // digits.
    const std::string_view Digits =
        FileName.substr(CopyPrefix.size(), FileName.size() - CopyPrefix.size() - CopySuffix.size());
    unsigned Id = 0;
    auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Id);
    if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size()) return std::nullopt;
    return Id;
}

bool MakeRecoveryFolder(const std::string& Folder, int* Error) {
    std::error_code FolderError;
    // A folder already there is left as it is; permissions are set only on one made here.
    if (std::filesystem::is_directory(Folder, FolderError)) return true;
    std::filesystem::create_directories(Folder, FolderError);
    if (FolderError) {
        if (Error) *Error = FolderError.value();
        return false;
    }
    // The copies hold the user's work: nobody else reads them.
    std::filesystem::permissions(Folder, std::filesystem::perms::owner_all, FolderError);
    return true;
}

bool WriteRecoveryCopy(const std::string& Path, const TRecoveryCopy& Copy, int* Error) {
    if (!MakeRecoveryFolder(std::filesystem::path(Path).parent_path().string(), Error)) return false;
    Platform::RemoveFile(Path + ".tmp");  // left by an earlier version cut off while writing
    // Written whole beside the old copy and renamed over it. Unlike saving a
    // machine there is no fallback to writing in place: that could leave a
    // half-written copy in place of a good one.
    TSaveOptions Options;
    Options.InPlace = false;
    Options.Permissions = 0600;
    return ReplaceFileContents(Path, RecoveryCopyBytes(Copy), Options, Error) == TSaveResult::Saved;
}

// "vostrel-1234.recovery" gives "vostrel-1234.lock"; a path without the suffix just has ".lock"
// added.
std::string RecoveryLockPath(const std::string& CopyPath) {
    std::string_view Stem = CopyPath;
    if (Stem.ends_with(CopySuffix)) Stem.remove_suffix(CopySuffix.size());
    return std::string(Stem) + std::string(LockSuffix);
}

struct TRecoveryHold::TLock {
    Platform::TFile File;
};

TRecoveryHold::TRecoveryHold() = default;
// Lets the lock go but keeps the copy, which a later run can then find as orphaned.
TRecoveryHold::~TRecoveryHold() { Release(false); }

// Drops any earlier hold first and sets Lock and Path only on success, so a failed call leaves
// nothing held. Go by the result, not by Error: Error may be set although the call succeeds, and
// stays untouched when an offered copy turns out to be gone.
bool TRecoveryHold::Take(const std::string& CopyPath, bool Offered, int* Error) {
    Release(false);
    auto Taken = std::make_unique<TLock>();
    const std::string LockPath = RecoveryLockPath(CopyPath);
    switch (Platform::LockFile(LockPath, Taken->File)) {
        case Platform::TLockResult::Busy:
            if (Error) *Error = Platform::LastError();
            return false;
        case Platform::TLockResult::Failed:
            if (Error) *Error = Platform::LastError();
            // An offered copy may be held without a lock, but only if no lock file exists and the
            // copy is still there. OrphanedRecoveryCopies lists such copies by the same test.
            if (!Offered || NameExists(LockPath) || !NameExists(CopyPath)) return false;
            Taken.reset();  // no lock could be made, nor was one by the copy's run
            break;
        case Platform::TLockResult::Locked:
            // Offered and taken by another window meanwhile, which removed it.
            if (Offered && !NameExists(CopyPath)) {
                Platform::RemoveFile(LockPath);
                return false;
            }
            break;
    }
    Lock = std::move(Taken);
    Path = CopyPath;
    return true;
}

// A hold taken without a lock gives false here, although its Path is set.
bool TRecoveryHold::StillHeld() const {
    return Lock && Platform::NamesFile(RecoveryLockPath(Path), Lock->File);
}

// An empty Path means nothing is held, so releasing twice does no harm.
void TRecoveryHold::Release(bool RemoveCopy) {
    if (Path.empty()) return;
    if (RemoveCopy) Platform::RemoveFile(Path);
    // The lock file's name goes while the lock is still held. Were the lock let go first, another
    // window could take it and then lose its file to this removal.
    if (Lock) Platform::RemoveFile(RecoveryLockPath(Path));
    Lock.reset();
    Path.clear();
}

std::vector<std::string> RecoveryCopiesIn(const std::string& Folder) {
    std::vector<std::string> Paths, Locks;
    std::error_code Error;
    std::filesystem::directory_iterator Entries(Folder, Error);
    if (Error) return Paths;
    // Names are gathered first and lock files removed later, so the folder does not change under
    // the iterator by this function's own doing.
    for (const auto& Entry : Entries) {
        const std::string Name = Entry.path().filename().string();
        if (RecoveryCopyOwner(Name)) Paths.push_back(Entry.path().string());
        else if (Name.starts_with(CopyPrefix) && Name.ends_with(LockSuffix)) Locks.push_back(Entry.path().string());
    }
    // Directory order is unspecified; this order is by text, so process 10 comes before process 9.
    std::sort(Paths.begin(), Paths.end());
    for (const std::string& LockPath : Locks) {
        const std::string Copy = LockPath.substr(0, LockPath.size() - LockSuffix.size()) + std::string(CopySuffix);
        if (NameExists(Copy)) continue;
        // A live window that has written no copy yet holds its lock.
        Platform::TFile File;
        // The copy is looked for again under the lock, since its window may have written it and
        // ended after the first look.
        if (Platform::LockFile(LockPath, File) == Platform::TLockResult::Locked && !NameExists(Copy))
            Platform::RemoveFile(LockPath);
    }
    return Paths;
}

std::vector<std::string> OrphanedRecoveryCopies(const std::string& Folder) {
    std::vector<std::string> Paths;
    for (const std::string& Path : RecoveryCopiesIn(Folder)) {
        // Only looked at: the lock file stays for its copy.
        Platform::TFile File;
        // Locked means no live window owns the copy, Busy that one does. File ends with each pass,
        // so the lock is free again for a later Take.
        const Platform::TLockResult Lock = Platform::LockFile(RecoveryLockPath(Path), File);
        if (Lock == Platform::TLockResult::Locked ||
            (Lock == Platform::TLockResult::Failed && !NameExists(RecoveryLockPath(Path))))
            Paths.push_back(Path);
    }
    return Paths;
}

std::optional<TRecoveryCopy> ReadRecoveryCopy(const std::string& Path, std::string& Problem) {
    // Every path that returns no copy leaves its reason in Problem.
    const TFileContent Content = ReadRegularFile(Path, LargestCopy);
    switch (Content.Status) {
        case TReadStatus::Ok:
            return ParseRecoveryCopy(Content.Bytes, Problem);
        case TReadStatus::Missing:
            Problem = "the copy is gone";
            return std::nullopt;
        case TReadStatus::TooLarge:
            Problem = "too large for a recovery copy";
            return std::nullopt;
        case TReadStatus::Unreadable:
            break;
    }
    Problem = "the copy cannot be read";
    return std::nullopt;
}

// Tries ".damaged", then ".damaged.1" up to ".damaged.99", and returns the name used. None of
// these ends in ".recovery", so the file is no longer listed as a copy. A failed rename gives an
// empty string at once, as does running out of names.
std::string SetRecoveryCopyAside(const std::string& Path) {
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        std::string Aside = Path + ".damaged";
        if (Attempt > 0) Aside += "." + std::to_string(Attempt);
        if (NameExists(Aside)) continue;
        if (Platform::ReplaceFile(Path, Aside)) return Aside;
        return {};
    }
    return {};
}
