// The ".tests" file: reading, writing and the messages of both.
#include "model/test_suite.h"

#include <cstring>

#include "base/file_reading.h"
#include "model/file_saving.h"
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
    TSaveResult Result;
    try {
        Result = ReplaceFileContents(FileName, Text.Bytes);
    } catch (...) {
        // Out of memory or a path the library refuses: the old file is intact.
        Result = TSaveResult::WriteFailed;
    }
    switch (Result) {
        case TSaveResult::Saved: return true;
        case TSaveResult::Unwritable: Report.ShowError(TestFileSaveCaption, "test_file_save_error_unwritable"); break;
        case TSaveResult::WriteFailed: Report.ShowError(TestFileSaveCaption, "test_file_save_error_write"); break;
    }
    return false;
}
