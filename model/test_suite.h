// Test suites: sentences with the verdict the machine is expected to give,
// and their ".tests" file.
//
// The file is bytes, one line per entry; a line ends in LF or CR LF (a lone
// CR is part of the line, and so is a CR at the very end of a file without a
// final LF); a UTF-8 byte-order mark at the very start is skipped:
//   "+ SENTENCE"  expected accepted
//   "- SENTENCE"  expected refused
//   "? SENTENCE"  no expected verdict yet (a suggestion the user has not
//                 decided): run, but neither passed nor failed
//   "# ..."       a comment, whatever follows the "#" (so also the "#?" lines
//                 older writers used for undecided tests)
//   ""            skipped
// SENTENCE is everything after the sign and one space; a sign alone, or with
// one space, is the empty sentence. Any other line is malformed, and a file
// with a malformed line loads nothing. Comments and empty lines are kept with
// the test below them, so opening and saving a file loses nothing; line ends
// are written as LF.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

class TFileReport;

enum class TExpectedVerdict : std::uint8_t { Accepted, Refused, Undecided };

// One test as a value, as the Tests panel edits it.
struct TTestCase {
    TExpectedVerdict Expected = TExpectedVerdict::Undecided;
    std::string Sentence;
    int Line = 0;  // its line in the file it was read from; 0 when made in memory
    // The comment and empty lines just above it, each ended by LF.
    std::string Before;

    bool IsDecided() const { return Expected != TExpectedVerdict::Undecided; }
    bool operator==(const TTestCase&) const = default;
};

// The tests of a suite, stored compactly: every line in one buffer (a file's
// own bytes as read, so a test costs a few offsets beside its line) and per
// test where its lines lie. Tests are handed out as values; Sentence and
// Expected read one field without building one.
class TTestList {
public:
    TTestList() = default;
    TTestList(std::initializer_list<TTestCase> Tests) {
        for (const TTestCase& Test : Tests) push_back(Test);
    }

    std::size_t size() const { return Entries.size(); }
    bool empty() const { return Entries.empty(); }
    TTestCase operator[](std::size_t Index) const;
    TExpectedVerdict Expected(std::size_t Index) const;
    std::string_view Sentence(std::size_t Index) const;
    int Line(std::size_t Index) const { return static_cast<int>(Entries[Index].Line); }

    void push_back(const TTestCase& Test);
    void pop_back();
    void reserve(std::size_t Count) { Entries.reserve(Count); }
    void clear();

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TTestCase;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TTestCase;
        const_iterator(const TTestList* List, std::size_t Index) : List(List), Index(Index) {}
        TTestCase operator*() const { return (*List)[Index]; }
        const_iterator& operator++() {
            ++Index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator Old = *this;
            ++Index;
            return Old;
        }
        bool operator==(const const_iterator& Other) const { return Index == Other.Index; }

    private:
        const TTestList* List;
        std::size_t Index;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, Entries.size()}; }

    bool operator==(const TTestList& Other) const;

private:
    friend class TTestFileReader;
    // Offsets into Bytes: the test's own line (sign first) starts at
    // LineStart, its sentence ends at SentenceEnd, and the line end after it
    // (LF or CR LF) is followed by the kept lines above the next test. Files
    // are far below 4 GiB.
    struct TEntry {
        std::uint32_t LineStart, SentenceEnd, Line;
    };
    // Where the kept lines above test Index start.
    std::size_t KeptStart(std::size_t Index) const;
    std::string Bytes;
    std::vector<TEntry> Entries;
};

struct TTestSuite {
    TTestList Tests;
    std::string After;  // comment and empty lines below the last test, each ended by LF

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
