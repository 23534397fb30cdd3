// The ".tests" file: reading, writing and the messages of both.
#include "model/test_suite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/file_reading.h"
#include "model/machine.h"

namespace {

// The comment form that holds an undecided test.
constexpr std::string_view UndecidedMark = "#?";

// A line after a sign or mark: empty, or one space and the sentence. Anything
// else right after the sign makes the line malformed.
bool SentenceAfter(std::string_view Line, std::size_t MarkLength, std::string& Sentence) {
    if (Line.size() == MarkLength) {
        Sentence.clear();
        return true;
    }
    if (Line[MarkLength] != ' ') return false;
    Sentence.assign(Line.substr(MarkLength + 1));
    return true;
}

bool IsUndecidedForm(std::string_view Line) {
    return Line.starts_with(UndecidedMark) && (Line.size() == UndecidedMark.size() || Line[UndecidedMark.size()] == ' ');
}

TTestSuiteRead Malformed(const char* Key, int Line) {
    TTestSuiteRead Result;
    Result.Key = Key;
    Result.Line = Line;
    return Result;
}

// Whether Text can be one line of the file and read back unchanged.
bool FitsOneLine(std::string_view Text) {
    return Text.find('\n') == std::string_view::npos && !Text.ends_with('\r');
}

enum class TWriteResult { Written, Unwritable, Failed };

// Bytes into a new file beside FileName, flushed to disk and renamed over it:
// a failure at any step leaves the old file whole and no stray file behind.
TWriteResult WriteFileAside(const std::string& FileName, std::string_view Bytes) {
    namespace fs = std::filesystem;
    // A symbolic link stays, and the file it points at is replaced.
    fs::path Target(FileName);
    std::error_code Ec;
    if (fs::is_symlink(Target, Ec)) {
        fs::path Resolved = fs::weakly_canonical(Target, Ec);
        if (!Ec) Target = Resolved;
    }
    fs::path Folder = Target.parent_path();
    if (Folder.empty()) Folder = ".";
    if (Target.filename().empty()) return TWriteResult::Unwritable;
    struct stat Existing {};
    const bool Exists = ::stat(Target.c_str(), &Existing) == 0;
    if (Exists && (!S_ISREG(Existing.st_mode) || ::access(Target.c_str(), W_OK) != 0))
        return TWriteResult::Unwritable;

    std::string Temporary;
    int Fd = -1;
    for (int Attempt = 0; Attempt < 100 && Fd < 0; ++Attempt) {
        Temporary = (Folder / ("." + Target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                               std::to_string(Attempt)))
                        .string();
        Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd < 0 && errno != EEXIST) return TWriteResult::Unwritable;
    }
    if (Fd < 0) return TWriteResult::Unwritable;
    if (Exists) ::fchmod(Fd, Existing.st_mode & 07777);
    bool Ok = true;
    while (Ok && !Bytes.empty()) {
        const ssize_t Written = ::write(Fd, Bytes.data(), Bytes.size());
        if (Written < 0 && errno == EINTR) continue;
        Ok = Written > 0;
        if (Ok) Bytes.remove_prefix(static_cast<std::size_t>(Written));
    }
    Ok = ::fsync(Fd) == 0 && Ok;
    Ok = ::close(Fd) == 0 && Ok;
    Ok = Ok && ::rename(Temporary.c_str(), Target.c_str()) == 0;
    if (!Ok) {
        ::unlink(Temporary.c_str());
        return TWriteResult::Failed;
    }
    return TWriteResult::Written;
}

}  // namespace

TTestSuiteRead ReadTestSuite(std::string_view Bytes) {
    TTestSuiteRead Result;
    TTestSuite& Suite = Result.Suite;
    std::vector<std::string> Kept;  // comment and empty lines waiting for their test
    int LineNumber = 0;
    std::size_t Position = 0;
    while (Position < Bytes.size()) {
        ++LineNumber;
        const void* Found = std::memchr(Bytes.data() + Position, '\n', Bytes.size() - Position);
        const std::size_t End = Found ? static_cast<const char*>(Found) - Bytes.data() : Bytes.size();
        std::string_view Line = Bytes.substr(Position, End - Position);
        // Only a CR right before the LF is part of the line end.
        if (Found && Line.ends_with('\r')) Line.remove_suffix(1);
        Position = Found ? End + 1 : End;

        TTestCase Test;
        if (Line.empty() || (Line.front() == '#' && !IsUndecidedForm(Line))) {
            Kept.emplace_back(Line);
            continue;
        }
        if (Line.front() == '+' || Line.front() == '-') {
            if (!SentenceAfter(Line, 1, Test.Sentence)) return Malformed("test_file_error_no_space", LineNumber);
            Test.Expected = Line.front() == '+' ? TExpectedVerdict::Accepted : TExpectedVerdict::Refused;
        } else if (IsUndecidedForm(Line)) {
            SentenceAfter(Line, UndecidedMark.size(), Test.Sentence);
            Test.Expected = TExpectedVerdict::Undecided;
        } else {
            return Malformed("test_file_error_malformed", LineNumber);
        }
        Test.Line = LineNumber;
        Test.Before = std::move(Kept);
        Kept.clear();
        Suite.Tests.push_back(std::move(Test));
    }
    Suite.After = std::move(Kept);
    Result.Ok = true;
    return Result;
}

TTestSuiteRead LoadTestSuiteFile(const std::string& FileName) {
    TFileContent Content = ReadRegularFile(FileName, MaxTestFileSize);
    switch (Content.Status) {
        case TReadStatus::Ok: return ReadTestSuite(Content.Bytes);
        case TReadStatus::Missing: return Malformed("test_file_error_not_exists", 0);
        case TReadStatus::TooLarge: return Malformed("test_file_error_too_large", 0);
        case TReadStatus::Unreadable: break;
    }
    return Malformed("test_file_error_read", 0);
}

std::string PutLineNumber(std::string Text, int Line) {
    static constexpr std::string_view Placeholder = "#line#";
    const std::string Number = std::to_string(Line);
    for (std::size_t At = Text.find(Placeholder); At != std::string::npos;
         At = Text.find(Placeholder, At + Number.size()))
        Text.replace(At, Placeholder.size(), Number);
    return Text;
}

TTestSuiteText FormatTestSuite(const TTestSuite& Suite) {
    TTestSuiteText Result;
    std::string& Out = Result.Bytes;
    auto PutKept = [&](const std::vector<std::string>& Lines) {
        for (const std::string& Line : Lines) {
            // A kept line must read back as a comment or an empty line.
            if (!FitsOneLine(Line) || !(Line.empty() || (Line.front() == '#' && !IsUndecidedForm(Line))))
                return false;
            Out += Line;
            Out += '\n';
        }
        return true;
    };
    for (const TTestCase& Test : Suite.Tests) {
        if (!PutKept(Test.Before) || !FitsOneLine(Test.Sentence)) {
            Result.Key = "test_file_save_error_line";
            Result.Bytes.clear();
            return Result;
        }
        switch (Test.Expected) {
            case TExpectedVerdict::Accepted: Out += '+'; break;
            case TExpectedVerdict::Refused: Out += '-'; break;
            case TExpectedVerdict::Undecided: Out += UndecidedMark; break;
        }
        if (!Test.Sentence.empty()) {
            Out += ' ';
            Out += Test.Sentence;
        }
        Out += '\n';
    }
    if (!PutKept(Suite.After)) {
        Result.Key = "test_file_save_error_line";
        Result.Bytes.clear();
        return Result;
    }
    Result.Ok = true;
    return Result;
}

bool SaveTestSuiteFile(const std::string& FileName, const TTestSuite& Suite, TFileReport& Report) {
    const TTestSuiteText Text = FormatTestSuite(Suite);
    if (!Text.Ok) {
        Report.ShowError(TestFileSaveCaption, Text.Key);
        return false;
    }
    switch (WriteFileAside(FileName, Text.Bytes)) {
        case TWriteResult::Written: return true;
        case TWriteResult::Unwritable: Report.ShowError(TestFileSaveCaption, "test_file_save_error_unwritable"); break;
        case TWriteResult::Failed: Report.ShowError(TestFileSaveCaption, "test_file_save_error_write"); break;
    }
    return false;
}
