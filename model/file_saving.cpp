// Saving a file without ever damaging the one that was there.
#include "model/file_saving.h"

#include <atomic>
#include <filesystem>

#include "base/platform.h"

namespace {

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

// The file the name stands for: a symbolic link is followed, so saving
// replaces the file it points at and keeps the link.
std::filesystem::path ResolveTarget(const std::filesystem::path& Name) {
    std::error_code Ec;
    if (std::filesystem::is_symlink(Name, Ec)) {
        auto Resolved = std::filesystem::weakly_canonical(Name, Ec);
        if (!Ec) return Resolved;
    }
    return Name;
}

// Writes over the file itself. Its old bytes are held meanwhile and put
// back when the write fails, so a failure still leaves the old file.
TSaveResult WriteInPlace(const std::string& Target, const std::function<bool(const TPiecePut&)>& Write) {
    Platform::TFile File;
    std::string Old;
    if (!Platform::OpenForUpdate(Target, File) || !File.ReadRest(Old)) return TSaveResult::Unwritable;
    if (File.Rewrite({}) && Write([&](std::string_view Piece) { return File.WriteAll(Piece); }) && File.Sync())
        return TSaveResult::Saved;
    if (File.Rewrite(Old)) File.Sync();
    return TSaveResult::WriteFailed;
}

}  // namespace

TSaveResult ReplaceFileContents(const std::string& FileName, std::string_view Bytes) {
    return ReplaceFileContentsBy(FileName, [Bytes](const TPiecePut& Put) { return Put(Bytes); });
}

TSaveResult ReplaceFileContentsBy(const std::string& FileName, const std::function<bool(const TPiecePut& Put)>& Write) {
    std::filesystem::path Target = ResolveTarget(FileName);
    std::filesystem::path Folder = Target.parent_path();
    if (Folder.empty()) Folder = ".";
    if (Target.filename().empty()) return TSaveResult::Unwritable;

    // An existing file the user may not write stays protected, as a direct
    // write would have been refused; its permissions pass to the new file.
    const Platform::TFileFacts Existing = Platform::InspectFile(Target.string());
    if (Existing.Exists && (!Existing.Regular || !Existing.Writable)) return TSaveResult::Unwritable;

    {
        TTemporaryFile Temporary;
        if (Temporary.Create(Folder)) {
            if (Existing.Exists) Temporary.File.SetPermissions(Existing.Permissions);
            if (!Write([&](std::string_view Piece) { return Temporary.File.WriteAll(Piece); }))
                return TSaveResult::WriteFailed;
            if (!Temporary.File.SyncAndClose()) return TSaveResult::WriteFailed;
            if (Platform::ReplaceFile(Temporary.Name(), Target.string())) {
                Temporary.Keep();
                Platform::SyncFolder(Folder.string());
                return TSaveResult::Saved;
            }
            if (!Existing.Exists) return TSaveResult::WriteFailed;
        }
    }
    // A folder that takes no new file (or will not let one replace the old):
    // a file the user may write is still written, in place.
    if (!Existing.Exists) return TSaveResult::Unwritable;
    return WriteInPlace(Target.string(), Write);
}
