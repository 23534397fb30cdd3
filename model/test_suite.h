// Test suites: sentences with the verdict the machine is expected to give,
// and their ".tests" file.
//
// The file is bytes, one line per entry; a line ends in LF or CR LF (a lone
// CR is part of the line, and so is a CR at the very end of a file without a
// final LF):
//   "+ SENTENCE"  expected accepted
//   "- SENTENCE"  expected refused
//   "# ..."       a comment
//   ""            skipped
// SENTENCE is everything after the sign and one space; "+" or "-" alone, or
// with one space, is the empty sentence. Any other line is malformed, and a
// file with a malformed line loads nothing.
//
// A test may also have no expected verdict yet (a suggestion the user has not
// decided). The writer stores it as the comment "#? SENTENCE" ("#?" alone for
// the empty sentence), so every reader of the format skips it, and this
// reader reads that form back as an undecided test. Comments and empty lines
// are kept with the test below them, so opening and saving a file loses
// nothing; line ends are written as LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TFileReport;

enum class TExpectedVerdict : std::uint8_t { Accepted, Refused, Undecided };

struct TTestCase {
    TExpectedVerdict Expected = TExpectedVerdict::Undecided;
    std::string Sentence;
    int Line = 0;  // its line in the file it was read from; 0 when made in memory
    // The comment and empty lines just above it, each without its line end.
    std::vector<std::string> Before;

    bool IsDecided() const { return Expected != TExpectedVerdict::Undecided; }
    bool operator==(const TTestCase&) const = default;
};

struct TTestSuite {
    std::vector<TTestCase> Tests;
    std::vector<std::string> After;  // comment and empty lines below the last test

    bool operator==(const TTestSuite&) const = default;
};

// A suite read from bytes or a file, or the reason none was read: a
// translation key, and for a malformed line its number (from 1). The key's
// text names the line through the placeholder "#line#".
struct TTestSuiteRead {
    bool Ok = false;
    TTestSuite Suite;
    std::string Key;
    int Line = 0;
};

// A test file larger than this is refused unread.
inline constexpr std::uintmax_t MaxTestFileSize = std::uintmax_t{256} << 20;

inline const std::string TestFileLoadCaption = "test_file_load_caption";
inline const std::string TestFileSaveCaption = "test_file_save_caption";

TTestSuiteRead ReadTestSuite(std::string_view Bytes);
TTestSuiteRead LoadTestSuiteFile(const std::string& FileName);

// A reader's message: the translated text of its key with the line number
// put in for "#line#".
std::string PutLineNumber(std::string Text, int Line);

// The file's bytes, or the key of the reason the suite cannot be written: a
// sentence or comment that cannot stand on one line (it holds an LF, or ends
// in a CR the reader would take for part of a CR LF), or a kept line that is
// neither empty nor a comment.
struct TTestSuiteText {
    bool Ok = false;
    std::string Bytes;
    std::string Key;
};
TTestSuiteText FormatTestSuite(const TTestSuite& Suite);

// Writes the suite through a temporary file renamed over FileName, so a
// failure leaves an existing file whole. Messages go to Report by key.
bool SaveTestSuiteFile(const std::string& FileName, const TTestSuite& Suite, TFileReport& Report);
