// Saving a file without ever damaging the one that was there.
#include "model/file_saving.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "base/platform.h"

// Named, not anonymous: the replacement's state, declared in the header, holds these.
namespace file_saving_detail {

// A new file beside the target that is closed and, unless kept, removed
// when it goes out of scope: every early return below cleans up after itself.
class TTemporaryFile {
public:
    ~TTemporaryFile() {
        File.Close();
        if (!Path.empty() && !Kept) Platform::RemoveFile(Path);
    }
    // The name is short whatever the target's: a target whose own name is
    // as long as the folder allows must still save.
    bool Create(const std::filesystem::path& Folder) {
        static std::atomic<unsigned> Counter{0};
        for (int Attempt = 0; Attempt < 100; ++Attempt) {
            std::string Name = ".vostrel-" + std::to_string(Platform::ProcessId()) + "-" +
                               std::to_string(Counter.fetch_add(1)) + ".tmp";
            std::string Candidate = (Folder / Name).string();
            switch (Platform::CreateNewFile(Candidate, File)) {
                case Platform::TCreateResult::Created:
                    Path = Candidate;
                    return true;
                case Platform::TCreateResult::Exists:
                    continue;
                case Platform::TCreateResult::Failed:
                    return false;
            }
        }
        return false;
    }
    Platform::TFile File;
    const std::string& Name() const { return Path; }
    void Keep() { Kept = true; }

private:
    std::string Path;
    bool Kept = false;
};

// Writes over the file itself. Its old bytes are held meanwhile and put
// back when the write fails, so a failure still leaves the old file.
TSaveResult WriteInPlace(const std::string& Target, std::string_view Bytes, int& Error) {
    Platform::TFile File;
    std::string Old;
    if (!Platform::OpenForUpdate(Target, File) || !File.ReadRest(Old)) {
        Error = Platform::LastError();
        return TSaveResult::Unwritable;
    }
    if (File.Rewrite(Bytes) && File.Sync()) return TSaveResult::Saved;
    Error = Platform::LastError();
    if (File.Rewrite(Old)) File.Sync();
    return TSaveResult::WriteFailed;
}

// How a name is written.
enum class TWay {
    Replace,  // a new file renamed over Target (a regular file, or none yet)
    Through,  // the name opened as it is: a pipe, a device, a terminal
    InPlace,  // a regular file reached only through the name (a process's
              // open file under /proc): written in place
    Refused,  // a folder, a socket, a link that leads nowhere
};

// Where a chain of links ends, whether or not a file is there; empty for a
// loop or a link that cannot be read.
std::filesystem::path ResolveLinks(const std::filesystem::path& Name) {
    std::filesystem::path At = Name;
    for (int Hop = 0; Hop < 40; ++Hop) {
        std::error_code Ec;
        if (!std::filesystem::is_symlink(At, Ec)) {
            const std::filesystem::path Resolved = std::filesystem::weakly_canonical(At, Ec);
            return Ec ? At : Resolved;
        }
        const std::filesystem::path Next = std::filesystem::read_symlink(At, Ec);
        if (Ec) return {};
        At = Next.is_absolute() ? Next : At.parent_path() / Next;
    }
    return {};
}

// Where a link leads is found only for a regular file or none: a pipe or a
// device is opened through the name, which the system follows itself (also
// /dev/stdout to a pipe, whose link names no file).
TWay WayOf(const std::string& Name, std::filesystem::path& Target, Platform::TFileFacts& Facts) {
    Target = Name;
    Facts = Platform::InspectFile(Name);
    if (Facts.Exists && Facts.Stream) return TWay::Through;
    if (Facts.Exists && !Facts.Regular) return TWay::Refused;
    std::error_code Ec;
    if (!std::filesystem::is_symlink(Name, Ec)) return TWay::Replace;
    // A link, maybe of links, maybe to a file not there yet; a loop fails.
    Target = ResolveLinks(Name);
    if (Target.empty()) return TWay::Refused;
    if (!Facts.Exists) return TWay::Replace;
    const Platform::TFileFacts Reached = Platform::InspectFile(Target.string());
    if (Reached.Exists && Reached.Device == Facts.Device && Reached.Node == Facts.Node) return TWay::Replace;
    return TWay::InPlace;
}

}  // namespace file_saving_detail

using namespace file_saving_detail;

struct TFileReplacement::TState {
    TWay Way = TWay::Refused;
    TSaveOptions Options;
    std::filesystem::path Target, Folder;
    Platform::TFileFacts Existing;
    TTemporaryFile Temporary;
    Platform::TFile Through;
    std::string Held;  // the contents, for a file written in place at the end
    bool Failed = false;
};

TFileReplacement::TFileReplacement() = default;
TFileReplacement::~TFileReplacement() = default;

TSaveResult TFileReplacement::Fail(TSaveResult Result) {
    if (ErrorNumber == 0) ErrorNumber = Platform::LastError();
    if (ErrorNumber == 0) ErrorNumber = EIO;
    if (State) State->Failed = true;
    return Result;
}

TSaveResult TFileReplacement::Open(const std::string& FileName, const TSaveOptions& Options) {
    State = std::make_unique<TState>();
    ErrorNumber = 0;
    TState& S = *State;
    S.Options = Options;
    S.Way = WayOf(FileName, S.Target, S.Existing);
    if (S.Target.filename().empty()) S.Way = TWay::Refused;
    switch (S.Way) {
        case TWay::Refused:
            errno = EINVAL;
            return Fail(TSaveResult::Unwritable);
        case TWay::Through:
            return Platform::OpenForWritingThrough(FileName, S.Through) ? TSaveResult::Saved
                                                                        : Fail(TSaveResult::Unwritable);
        case TWay::InPlace:
            S.Target = FileName;
            if (!S.Existing.Writable) {
                errno = EACCES;
                return Fail(TSaveResult::Unwritable);
            }
            return TSaveResult::Saved;
        case TWay::Replace:
            break;
    }
    // An existing file the user may not write stays protected, as a direct
    // write would have been refused; its permissions pass to the new file.
    if (S.Existing.Exists && !S.Existing.Writable) {
        errno = EACCES;
        return Fail(TSaveResult::Unwritable);
    }
    S.Folder = S.Target.parent_path();
    if (S.Folder.empty()) S.Folder = ".";
    if (S.Temporary.Create(S.Folder)) {
        if (Options.Permissions) S.Temporary.File.SetPermissions(*Options.Permissions);
        else if (S.Existing.Exists) S.Temporary.File.SetPermissions(S.Existing.Permissions);
        return TSaveResult::Saved;
    }
    // A folder that takes no new file: a file the user may write is still
    // written, in place, once its contents are whole.
    if (!S.Existing.Exists || !Options.InPlace) return Fail(TSaveResult::Unwritable);
    S.Way = TWay::InPlace;
    return TSaveResult::Saved;
}

bool TFileReplacement::Write(std::string_view Bytes) {
    if (!State || State->Failed) return false;
    TState& S = *State;
    bool Ok = true;
    if (S.Way == TWay::Through) Ok = S.Through.WriteAll(Bytes);
    else if (S.Way == TWay::InPlace) S.Held.append(Bytes);
    else Ok = S.Temporary.File.WriteAll(Bytes);
    if (!Ok) Fail(TSaveResult::WriteFailed);
    return Ok;
}

TSaveResult TFileReplacement::Finish() {
    if (!State) return TSaveResult::Unwritable;
    TState& S = *State;
    if (S.Failed) return S.Way == TWay::Refused ? TSaveResult::Unwritable : TSaveResult::WriteFailed;
    switch (S.Way) {
        case TWay::Refused:
            return TSaveResult::Unwritable;
        case TWay::Through:
            // A pipe or a terminal cannot be flushed to a disk; what was
            // written has reached it.
            S.Through.Close();
            return TSaveResult::Saved;
        case TWay::InPlace: {
            int Error = 0;
            const TSaveResult Result = WriteInPlace(S.Target.string(), S.Held, Error);
            if (Result != TSaveResult::Saved) {
                ErrorNumber = Error != 0 ? Error : EIO;
                S.Failed = true;
            }
            return Result;
        }
        case TWay::Replace:
            break;
    }
    if (!S.Temporary.File.SyncAndClose()) return Fail(TSaveResult::WriteFailed);
    if (Platform::ReplaceFile(S.Temporary.Name(), S.Target.string())) {
        S.Temporary.Keep();
        Platform::SyncFolder(S.Folder.string());
        return TSaveResult::Saved;
    }
    const int RenameError = Platform::LastError();
    // A folder that would not let the new file replace the old: a file the
    // user may write is still written in place. The contents are read back
    // from the temporary file, which is whole.
    if (!S.Existing.Exists || !S.Options.InPlace) {
        errno = RenameError;
        return Fail(TSaveResult::WriteFailed);
    }
    Platform::TFile Written;
    std::string Bytes;
    std::uint64_t Length = 0;
    if (Platform::OpenForReading(S.Temporary.Name(), Written, Length) != Platform::TOpenResult::Opened ||
        !Written.ReadRest(Bytes)) {
        errno = RenameError;
        return Fail(TSaveResult::WriteFailed);
    }
    int Error = 0;
    const TSaveResult Result = WriteInPlace(S.Target.string(), Bytes, Error);
    if (Result != TSaveResult::Saved) {
        ErrorNumber = Error != 0 ? Error : RenameError;
        S.Failed = true;
    }
    return Result;
}

TSaveResult ReplaceFileContents(const std::string& FileName, std::string_view Bytes, const TSaveOptions& Options,
                                int* Error) {
    TFileReplacement File;
    TSaveResult Result = File.Open(FileName, Options);
    if (Result == TSaveResult::Saved) {
        File.Write(Bytes);
        Result = File.Finish();
    }
    if (Error) *Error = File.Error();
    return Result;
}

TSaveResult ReplaceFileContentsBy(const std::string& FileName, const std::function<bool(const TPiecePut& Put)>& Write) {
    TFileReplacement File;
    TSaveResult Result = File.Open(FileName);
    if (Result != TSaveResult::Saved) return Result;
    // Unfinished, the replacement leaves the old file as it was.
    if (!Write([&File](std::string_view Piece) { return File.Write(Piece); })) return TSaveResult::WriteFailed;
    return File.Finish();
}
