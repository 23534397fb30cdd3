#include "model/recovery_copy.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/file_reading.h"
#include "base/platform.h"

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
// Far above any machine a window can hold; a larger file is not a copy.
constexpr std::uintmax_t LargestCopy = std::uintmax_t{1} << 31;

void PutBytes(std::string& Out, std::string_view Name, std::string_view Bytes) {
    Out.append(Name).append(" ").append(std::to_string(Bytes.size())).append("\n");
    Out.append(Bytes).append("\n");
}

// Reads the stored form front to back; each step fails with a message
// naming what it expected.
class TCopyReader {
public:
    explicit TCopyReader(std::string_view Bytes) : Rest(Bytes) {}

    bool Literal(std::string_view Text) {
        if (!Rest.starts_with(Text)) return Fail("expected \"" + std::string(Text.substr(0, Text.size() - 1)) + "\"");
        Rest.remove_prefix(Text.size());
        return true;
    }
    // "NAME NUMBER\n"
    template <typename TNumber>
    bool Number(std::string_view Name, TNumber& Value) {
        if (!Rest.starts_with(Name) || Rest.size() <= Name.size() || Rest[Name.size()] != ' ')
            return Fail("expected the field \"" + std::string(Name) + "\"");
        Rest.remove_prefix(Name.size() + 1);
        const auto LineEnd = Rest.find('\n');
        if (LineEnd == std::string_view::npos) return Fail("the field \"" + std::string(Name) + "\" is cut off");
        const std::string_view Digits = Rest.substr(0, LineEnd);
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
        if (Length >= Rest.size() || Rest[Length] != '\n')
            return Fail("the field \"" + std::string(Name) + "\" is shorter than its length says");
        Value.assign(Rest.substr(0, Length));
        Rest.remove_prefix(Length + 1);
        return true;
    }
    bool AtEnd() { return Rest.empty() || Fail("bytes follow the end"); }
    const std::string& Problem() const { return Message; }

private:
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
    if (!Bytes.starts_with(Header)) {
        Problem = "not a recovery copy";
        return std::nullopt;
    }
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
    if (State && std::filesystem::path(State).is_absolute()) {
        Base = State;
    } else {
        const char* Home = std::getenv("HOME");
        if (!Home || !*Home) return {};
        Base = std::filesystem::path(Home) / ".local" / "state";
    }
    return (Base / "vostrel" / "recovery").string() + "/";
}

std::string RecoveryCopyPath(const std::string& Folder, unsigned ProcessId) {
    return Folder + std::string(CopyPrefix) + std::to_string(ProcessId) + std::string(CopySuffix);
}

std::optional<unsigned> RecoveryCopyOwner(std::string_view FileName) {
    if (!FileName.starts_with(CopyPrefix) || !FileName.ends_with(CopySuffix)) return std::nullopt;
    const std::string_view Digits =
        FileName.substr(CopyPrefix.size(), FileName.size() - CopyPrefix.size() - CopySuffix.size());
    unsigned Id = 0;
    auto [End, Error] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Id);
    if (Digits.empty() || Error != std::errc() || End != Digits.data() + Digits.size()) return std::nullopt;
    return Id;
}

bool WriteRecoveryCopy(const std::string& Path, const TRecoveryCopy& Copy) {
    const std::filesystem::path Target(Path);
    const std::filesystem::path Folder = Target.parent_path();
    std::error_code Error;
    if (!std::filesystem::is_directory(Folder, Error)) {
        std::filesystem::create_directories(Folder, Error);
        if (Error) return false;
        // The copies hold the user's work: nobody else reads them.
        std::filesystem::permissions(Folder, std::filesystem::perms::owner_all, Error);
    }
    // Written whole beside the old copy and renamed over it. Unlike saving a
    // machine there is no fallback to writing in place: that could leave a
    // half-written copy in place of a good one.
    const std::string Temporary = Path + ".tmp";
    Platform::RemoveFile(Temporary);  // left by a run cut off while writing
    bool Written = false;
    {
        Platform::TFile File;
        if (Platform::CreateNewFile(Temporary, File) != Platform::TCreateResult::Created) return false;
        File.SetPermissions(0600);
        Written = File.WriteAll(RecoveryCopyBytes(Copy)) && File.SyncAndClose();
    }
    if (!Written || !Platform::ReplaceFile(Temporary, Path)) {
        Platform::RemoveFile(Temporary);
        return false;
    }
    Platform::SyncFolder(Folder.string());
    return true;
}

std::vector<std::string> OrphanedRecoveryCopies(const std::string& Folder) {
    std::vector<std::string> Paths;
    std::error_code Error;
    std::filesystem::directory_iterator Entries(Folder, Error);
    if (Error) return Paths;
    for (const auto& Entry : Entries) {
        const std::string Name = Entry.path().filename().string();
        const std::optional<unsigned> Owner = RecoveryCopyOwner(Name);
        if (!Owner || *Owner == Platform::ProcessId() || Platform::ProcessRunning(*Owner)) continue;
        Paths.push_back(Entry.path().string());
    }
    std::sort(Paths.begin(), Paths.end());
    return Paths;
}

std::optional<TRecoveryCopy> ReadRecoveryCopy(const std::string& Path, std::string& Problem) {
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
