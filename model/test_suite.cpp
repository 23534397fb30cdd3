// The ".tests" file: reading, writing and the messages of both.
#include "model/test_suite.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "base/file_reading.h"
#include "model/file_saving.h"
#include "model/machine.h"

namespace {

// What an editor on another system may put at the very start of a text file.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsSign(char C) { return C == '+' || C == '-' || C == '?'; }

// Undecided leaves the switch for the shared return, which also covers a value outside the enum.
char SignOf(TExpectedVerdict Expected) {
    switch (Expected) {
        case TExpectedVerdict::Accepted: return '+';
        case TExpectedVerdict::Refused: return '-';
        case TExpectedVerdict::Undecided: break;
    }
    return '?';
}

// Line is 0 when the failure belongs to the whole file, such as a missing file or too little
// memory.
TTestSuiteRead Malformed(const char* Key, int Line) {
    TTestSuiteRead Result;
    Result.Key = Key;
    Result.Line = Line;
    return Result;
}

// Whether Text can be one line of the file and read back unchanged.
bool FitsOneLine(std::string_view Text) {
    // A final CR would merge with the LF written after it and be dropped on reading: "a\r" would
    // come back as "a". A CR elsewhere in the line survives.
    return Text.find('\n') == std::string_view::npos && !Text.ends_with('\r');
}

// Kept lines as the writer puts them: each ended by LF, a CR before an LF
// dropped (it was part of a CR LF line end).
std::string WithPlainLineEnds(std::string_view Lines) {
    std::string Out;
    Out.reserve(Lines.size());
    // Drops a CR only when an LF follows, so "#a\r\n#b" becomes "#a\n#b\n" while a lone CR is
    // kept.
    for (std::size_t I = 0; I < Lines.size(); ++I)
        if (!(Lines[I] == '\r' && I + 1 < Lines.size() && Lines[I + 1] == '\n')) Out += Lines[I];
    if (!Out.empty() && Out.back() != '\n') Out += '\n';
    return Out;
}

// Entries store 32-bit offsets; a larger value throws here instead of being silently cut short.
std::uint32_t Offset(std::size_t Value) {
    if (Value > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("test list beyond 4 GiB");
    return static_cast<std::uint32_t>(Value);
}

}  // namespace

// ---------------------------------------------------------------- the list

TExpectedVerdict TTestList::Expected(std::size_t Index) const {
    // The verdict is not stored apart: the sign at the start of the test's line is the record of
    // it.
    switch (Bytes[Entries[Index].LineStart]) {
        case '+': return TExpectedVerdict::Accepted;
        case '-': return TExpectedVerdict::Refused;
        default: return TExpectedVerdict::Undecided;
    }
}

// With "+ ab" at offset 10, SentenceEnd is 14 and the sentence is bytes 12 and 13. For a bare "+",
// SentenceEnd is 11 and the minimum keeps the start from passing it. The view points into Bytes,
// so changing the list can invalidate it.
std::string_view TTestList::Sentence(std::size_t Index) const {
    const TEntry& E = Entries[Index];
    // After the sign and one space; a sign alone (or with the space) is empty.
    const std::size_t Start = std::min<std::size_t>(E.LineStart + 2, E.SentenceEnd);
    return std::string_view(Bytes).substr(Start, E.SentenceEnd - Start);
}

// Where the blank and comment lines before this test begin: right after the previous test's line,
// or at the start of the buffer past a byte order mark.
std::size_t TTestList::KeptStart(std::size_t Index) const {
    if (Index == 0) return Bytes.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
    const std::size_t End = Entries[Index - 1].SentenceEnd;
    // SentenceEnd stops before the line end, so two bytes are skipped for CR LF and one for a
    // plain LF.
    return End + (Bytes[End] == '\r' ? 2 : 1);
}

TTestCase TTestList::operator[](std::size_t Index) const {
    const TEntry& E = Entries[Index];
    const std::size_t Kept = KeptStart(Index);
    TTestCase Test;
    Test.Expected = Expected(Index);
    Test.Sentence = Sentence(Index);
    Test.Line = static_cast<int>(E.Line);
    Test.Before = WithPlainLineEnds(std::string_view(Bytes).substr(Kept, E.LineStart - Kept));
    return Test;
}

// Offsets are taken while the text is appended, so the order of these steps matters. Adding an
// accepted "ab" without kept lines to an empty list gives "+ ab\n", LineStart 0 and SentenceEnd 4.
void TTestList::push_back(const TTestCase& Test) {
    TEntry E;
    Bytes += Test.Before;
    // Without this LF the sign would be glued to the last kept line and no longer start a line.
    if (!Test.Before.empty() && Test.Before.back() != '\n') Bytes += '\n';
    E.LineStart = Offset(Bytes.size());
    Bytes += SignOf(Test.Expected);
    if (!Test.Sentence.empty()) {
        Bytes += ' ';
        Bytes += Test.Sentence;
    }
    E.SentenceEnd = Offset(Bytes.size());
    Bytes += '\n';
    E.Line = static_cast<std::uint32_t>(Test.Line);
    Entries.push_back(E);
}

// The list must not be empty, or the index would wrap around. Cutting at KeptStart removes the
// test's preceding comments with it, and is done first, while size() - 1 still names the last
// test.
void TTestList::pop_back() {
    Bytes.resize(KeptStart(Entries.size() - 1));
    Entries.pop_back();
}

void TTestList::clear() {
    Bytes.clear();
    Entries.clear();
}

// Compares the decoded tests and not the buffers, so lists that differ only in CR LF against LF
// can be equal.
bool TTestList::operator==(const TTestList& Other) const {
    if (size() != Other.size()) return false;
    for (std::size_t I = 0; I < size(); ++I)
        if ((*this)[I] != Other[I]) return false;
    return true;
}

// ---------------------------------------------------------------- reading

class TTestFileReader {
public:
    // Reads the list's own buffer, which holds the file's bytes.
    static TTestSuiteRead Read(std::string Bytes) {
        TTestSuiteRead Result;
        TTestList& List = Result.Suite.Tests;
        // Entries hold offsets into this buffer, not pointers, so they stay right when the result
        // is moved. Text views the buffer, which must therefore stay unchanged during the loop.
        List.Bytes = std::move(Bytes);
        const std::string_view Text = List.Bytes;
        // This limit is what lets the casts to 32 bits below keep their values.
        if (Text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("test file beyond 4 GiB");
        std::size_t Position = Text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
        List.Entries.reserve(CountTests(Text, Position));
        std::size_t KeptStart = Position;
        int LineNumber = 0;
        while (Position < Text.size()) {
            // Blank and comment lines count too, so the number matches what an editor shows,
            // starting at 1.
            ++LineNumber;
            const void* Found = std::memchr(Text.data() + Position, '\n', Text.size() - Position);
            const std::size_t End = Found ? static_cast<const char*>(Found) - Text.data() : Text.size();
            std::string_view Line = Text.substr(Position, End - Position);
            // Only a CR right before the LF is part of the line end.
            if (Found && Line.ends_with('\r')) Line.remove_suffix(1);
            const std::size_t LineStart = Position;
            // A last line without an LF ends at the end of the text, which also ends the loop.
            Position = Found ? End + 1 : End;
            if (Line.empty() || Line.front() == '#') continue;
            if (!IsSign(Line.front())) return Malformed("test_file_error_malformed", LineNumber);
            // A sign alone is a valid test of the empty sentence; "+ab" is refused with its own
            // message.
            if (Line.size() > 1 && Line[1] != ' ') return Malformed("test_file_error_no_space", LineNumber);
            List.Entries.push_back({static_cast<std::uint32_t>(LineStart),
                                    static_cast<std::uint32_t>(LineStart + Line.size()),
                                    static_cast<std::uint32_t>(LineNumber)});
            // Moves only past a test, so after the loop it marks the lines following the last
            // test, or the whole text when there is none.
            KeptStart = Position;
        }
        Result.Suite.After = WithPlainLineEnds(Text.substr(KeptStart));
        Result.Ok = true;
        return Result;
    }

private:
    // Lines that start with a sign: enough room for every test, no more.
    static std::size_t CountTests(std::string_view Text, std::size_t Position) {
        std::size_t Count = 0;
        while (Position < Text.size()) {
            Count += IsSign(Text[Position]);
            const void* Found = std::memchr(Text.data() + Position, '\n', Text.size() - Position);
            if (!Found) break;
            Position = static_cast<std::size_t>(static_cast<const char*>(Found) - Text.data()) + 1;
        }
        return Count;
    }
};

// Out of memory, the translated message instead of the exception.
template <typename TRead>
TTestSuiteRead Guarded(TRead Read) {
    // Both handlers are empty on purpose of control flow: they fall through to the return below.
    // The length error covers the 4 GiB limits as well.
    try {
        return Read();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return Malformed("not_enough_memory", 0);
}

TTestSuiteRead ReadTestSuite(std::string_view Bytes) {
    // The copy is made inside the lambda, so running out of memory while copying is caught too.
    return Guarded([Bytes] { return TTestFileReader::Read(std::string(Bytes)); });
}

TTestSuiteRead LoadTestSuiteFile(const std::string& FileName) {
    TFileContent Content = ReadRegularFile(FileName, MaxTestFileSize);
    switch (Content.Status) {
        // Moving the bytes lets the list take over the buffer without a second copy of the file.
        case TReadStatus::Ok: return Guarded([&Content] { return TTestFileReader::Read(std::move(Content.Bytes)); });
        case TReadStatus::Missing: return Malformed("test_file_error_not_exists", 0);
        case TReadStatus::TooLarge: return Malformed("test_file_error_too_large", 0);
        case TReadStatus::Unreadable: break;
    }
    return Malformed("test_file_error_read", 0);
}

// Replaces each placeholder, resuming after the inserted number; a text without one comes back
// unchanged.
std::string PutLineNumber(std::string Text, int Line) {
    static constexpr std::string_view Placeholder = "#line#";
    const std::string Number = std::to_string(Line);
    for (std::size_t At = Text.find(Placeholder); At != std::string::npos;
         At = Text.find(Placeholder, At + Number.size()))
        Text.replace(At, Placeholder.size(), Number);
    return Text;
}

// ---------------------------------------------------------------- writing

TTestSuiteText FormatTestSuite(const TTestSuite& Suite) {
    // The text is built from decoded tests, so a byte order mark and CR LF line ends of a file
    // that was read are not written again.
    TTestSuiteText Result;
    std::string& Out = Result.Bytes;
    // Kept lines must read back as comments or empty lines.
    auto PutKept = [&](std::string_view Lines) {
        while (!Lines.empty()) {
            const std::size_t End = Lines.find('\n');
            const std::string_view Line = Lines.substr(0, End);
            // A kept line such as "+ a" would read back as a test, so it makes the whole write
            // fail.
            if (!FitsOneLine(Line) || !(Line.empty() || Line.front() == '#')) return false;
            Out += Line;
            Out += '\n';
            // The last line may lack its LF; then everything left is consumed, and the LF added
            // above completes it.
            Lines.remove_prefix(End == std::string_view::npos ? Lines.size() : End + 1);
        }
        return true;
    };
    const auto Refuse = [&Result] {
        Result.Key = "test_file_save_error_line";
        // Discards the tests already formatted, so a refusal never hands out part of a suite.
        Result.Bytes.clear();
        return Result;
    };
    for (std::size_t I = 0; I < Suite.Tests.size(); ++I) {
        const TTestCase Test = Suite.Tests[I];
        if (!PutKept(Test.Before) || !FitsOneLine(Test.Sentence)) return Refuse();
        Out += SignOf(Test.Expected);
        if (!Test.Sentence.empty()) {
            Out += ' ';
            Out += Test.Sentence;
        }
        Out += '\n';
    }
    if (!PutKept(Suite.After)) return Refuse();
    Result.Ok = true;
    return Result;
}

bool SaveTestSuiteFile(const std::string& FileName, const TTestSuite& Suite, TFileReport& Report) {
    // Formatting finishes before the file is touched, so a suite that cannot be written leaves the
    // old file as it was.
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
