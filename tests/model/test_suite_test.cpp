// The ".tests" file: what each kind of line means, which lines are refused
// and with which message, and that the writer's output reads back the same.
#include "model/test_suite.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/platform.h"
#include "base/translation.h"
#include "model/machine.h"

namespace fs = std::filesystem;

namespace {

using enum TExpectedVerdict;

// One line without its line end, and the verdict and sentence the reader should get from it. The
// test adds the line ends itself.
struct TLineCase {
    std::string Line;
    TExpectedVerdict Expected;
    std::string Sentence;
};

// Each case is read three times as the only line of a file, so its line number is 1 even after a
// byte-order mark.
TEST(TestFileReader, EachGoodLine) {
    // The case with a zero byte gives its length, 4, because a string built from the bare literal
    // would stop at the zero and lose the last two bytes.
    const std::vector<TLineCase> Cases = {
        {"+ ab", Accepted, "ab"},
        {"- ab", Refused, "ab"},
        {"+", Accepted, ""},
        {"-", Refused, ""},
        {"+ ", Accepted, ""},
        {"- ", Refused, ""},
        {"+  a", Accepted, " a"},          // only one space belongs to the sign
        {"+ a ", Accepted, "a "},          // trailing spaces are symbols
        {"- a\rb", Refused, "a\rb"},       // a CR inside a line is a symbol
        {"+ #x", Accepted, "#x"},
        {std::string("+ \0\xff", 4), Accepted, std::string("\0\xff", 2)},
        {"? ab", Undecided, "ab"},
        {"?", Undecided, ""},
        {"? ", Undecided, ""},
        {"\xEF\xBB\xBF+ a", Accepted, "a"},  // a byte-order mark at the very start is skipped
        {"\xEF\xBB\xBF? a", Undecided, "a"},
    };
    for (const auto& C : Cases) {
        // The verdict and sentence must not depend on the line end. For "+ " with "\r\n" the CR
        // belongs to the line end, so the sentence is still empty.
        for (const char* End : {"", "\n", "\r\n"}) {
            SCOPED_TRACE(testing::PrintToString(C.Line) + " ended by " + testing::PrintToString(std::string(End)));
            TTestSuiteRead R = ReadTestSuite(C.Line + End);
            // Asserted, as is the count below, because a failed read has no test to index.
            ASSERT_TRUE(R.Ok) << R.Key;
            ASSERT_EQ(R.Suite.Tests.size(), 1u);
            EXPECT_EQ(R.Suite.Tests[0].Expected, C.Expected);
            EXPECT_EQ(R.Suite.Tests[0].Sentence, C.Sentence);
            EXPECT_EQ(R.Suite.Tests[0].Line, 1);
        }
    }
}

TEST(TestFileReader, CommentsAndEmptyLinesAreKeptWithTheTestBelow) {
    TTestSuiteRead R = ReadTestSuite("# about a\r\n\n+ a\n#?x\n#? b\n\r\n- b\r\n# end\n");
    ASSERT_TRUE(R.Ok);
    ASSERT_EQ(R.Suite.Tests.size(), 2u);
    // The kept text has LF ends whatever the file had: "# about a\r\n\n" becomes "# about a\n\n".
    EXPECT_EQ(R.Suite.Tests[0].Before, "# about a\n\n");
    EXPECT_EQ(R.Suite.Tests[0].Line, 3);
    // "#?" lines, what older writers gave undecided tests, are plain comments.
    EXPECT_EQ(R.Suite.Tests[1].Before, "#?x\n#? b\n\n");
    EXPECT_EQ(R.Suite.Tests[1].Line, 7);
    EXPECT_EQ(R.Suite.After, "# end\n");
    EXPECT_EQ(ReadTestSuite("\xEF\xBB\xBF# c\r\n+ a").Suite.Tests[0].Before, "# c\n");

    // An empty file is a valid suite with no tests, not an error.
    EXPECT_TRUE(ReadTestSuite("").Ok);
    EXPECT_TRUE(ReadTestSuite("").Suite.Tests.empty());
}

TEST(TestFileReader, LineEnds) {
    // The last line needs no line end; a CR only ends a line before an LF.
    TTestSuiteRead R = ReadTestSuite("+ a\r\n- b\n+ c\r");
    ASSERT_TRUE(R.Ok);
    ASSERT_EQ(R.Suite.Tests.size(), 3u);
    EXPECT_EQ(R.Suite.Tests[0].Sentence, "a");
    EXPECT_EQ(R.Suite.Tests[1].Sentence, "b");
    // The end of the file follows this CR, not an LF, so it is part of the sentence.
    EXPECT_EQ(R.Suite.Tests[2].Sentence, "c\r");

    // An empty line at the end is a line, a final line end is not.
    EXPECT_EQ(ReadTestSuite("+ a\n\n").Suite.After, "\n");
    EXPECT_TRUE(ReadTestSuite("+ a\n").Suite.After.empty());
}

// A whole file, the key of the message it should give, and the number of the line at fault,
// counted from 1.
struct TMalformedCase {
    std::string Bytes;
    const char* Key;
    int Line;
};

TEST(TestFileReader, MalformedLineLoadsNothingAndIsNamed) {
    const std::vector<TMalformedCase> Cases = {
        {"+a", "test_file_error_no_space", 1},
        {"-\tb", "test_file_error_no_space", 1},
        {"+ a\n-b\n", "test_file_error_no_space", 2},
        {"+ a\r\n\r\n# c\r\n+\r\r\n", "test_file_error_no_space", 4},  // "+\r": the CR follows the sign
        {"a", "test_file_error_malformed", 1},
        {" + a", "test_file_error_malformed", 1},
        {" ", "test_file_error_malformed", 1},
        {"\r", "test_file_error_malformed", 1},  // a lone CR is not an empty line
        {"+ a\n\xEF\xBB\xBF+ b", "test_file_error_malformed", 2},  // a byte-order mark only at the very start
        {"\xEF\xBB\xBF\xEF\xBB\xBF+ a", "test_file_error_malformed", 1},
        {"?a", "test_file_error_no_space", 1},
        {"+ a\n- b\n\n*\n+ c\n", "test_file_error_malformed", 4},
        {"+ a\nx\ny\n", "test_file_error_malformed", 2},  // the first bad line is named
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Bytes));
        TTestSuiteRead R = ReadTestSuite(C.Bytes);
        EXPECT_FALSE(R.Ok);
        EXPECT_EQ(R.Key, C.Key);
        EXPECT_EQ(R.Line, C.Line);
        // Good tests above the bad line are dropped as well: "+ a\nx\ny\n" must not leave the test
        // "a" behind.
        EXPECT_TRUE(R.Suite.Tests.empty());
    }
}

TEST(TestFileReader, EveryLineMessageNamesTheLine) {
    for (const char* Language : {"default", "en"}) {
        // A new object for each language, so texts loaded for the first cannot answer for the
        // second.
        TApplicationTranslation T(VOSTREL_SOURCE_DIR "/");
        ASSERT_TRUE(T.LoadLanguage(Language));
        for (const char* Key : {"test_file_error_no_space", "test_file_error_malformed"}) {
            SCOPED_TRACE(std::string(Language) + " " + Key);
            // The number is long enough not to occur in a message by chance, so finding it shows
            // that the message has the placeholder and that it was filled in.
            const std::string Text = PutLineNumber(T.GetText(Key), 1234567);
            EXPECT_NE(Text.find("1234567"), std::string::npos) << Text;
            EXPECT_EQ(Text.find("#line#"), std::string::npos);
        }
    }
    // Every placeholder is replaced, not just the first; a text without one comes back unchanged.
    EXPECT_EQ(PutLineNumber("#line#: x #line#", 12), "12: x 12");
    EXPECT_EQ(PutLineNumber("no number", 3), "no number");
}

TEST(TestFileWriter, RoundTrip) {
    TTestSuite Suite;
    // The zeros are line numbers, which the writer does not put in the file. The sentences cover
    // the hard cases: empty, with outer spaces, with an inner CR, and with bytes that are not
    // text.
    Suite.Tests = {
        {Accepted, "ab", 0, "# first\n\n"},
        {Refused, "", 0, ""},
        {Undecided, "ba", 0, "#? not a test\n#\n"},
        {Undecided, "", 0, ""},
        {Accepted, " x\ry ", 0, ""},
        {Refused, std::string("\0\xfe", 2), 0, ""},
    };
    Suite.After = "\n# end\n";
    TTestSuiteText Text = FormatTestSuite(Suite);
    ASSERT_TRUE(Text.Ok);
    // Before and After are written as they are. An empty sentence gives the bare sign without a
    // space, so the second test is "-" and the fourth is "?".
    EXPECT_EQ(Text.Bytes, "# first\n\n+ ab\n-\n#? not a test\n#\n? ba\n?\n+  x\ry \n- " + std::string("\0\xfe", 2) +
                              "\n\n# end\n");

    TTestSuiteRead Back = ReadTestSuite(Text.Bytes);
    ASSERT_TRUE(Back.Ok);
    ASSERT_EQ(Back.Suite.Tests.size(), Suite.Tests.size());
    for (std::size_t i = 0; i < Suite.Tests.size(); ++i) {
        TTestCase Read = Back.Suite.Tests[i];
        // The reader numbers the lines (the first test comes back with 3), while the suite built
        // here has 0. Without this reset the comparison of whole tests would fail.
        Read.Line = 0;
        EXPECT_EQ(Read, Suite.Tests[i]) << i;
    }
    EXPECT_EQ(Back.Suite.After, Suite.After);
}

TEST(TestFileWriter, RefusesWhatCannotStandOnOneLine) {
    // An LF would split a sentence over two lines. Before and After may hold only comments and
    // empty lines, as any other line would be read as a test or refused.
    const std::vector<TTestSuite> Cases = {
        {{{Accepted, "a\nb", 0, ""}}, ""},
        {{{Refused, "ab\r", 0, ""}}, ""},   // would read back without its CR
        {{{Undecided, "\n", 0, ""}}, ""},
        {{{Accepted, "a", 0, "not a comment\n"}}, ""},
        {{{Accepted, "a", 0, "? b\n"}}, ""},  // would read back as a test
        {{}, "+ a\n"},
    };
    for (const auto& Suite : Cases) {
        TTestSuiteText Text = FormatTestSuite(Suite);
        EXPECT_FALSE(Text.Ok);
        EXPECT_EQ(Text.Key, "test_file_save_error_line");
        // One bad test refuses the whole suite, so no partial text comes back that could be saved
        // by mistake.
        EXPECT_TRUE(Text.Bytes.empty());
    }
}

// Collects the message keys in order and checks the caption of each error, so every failing save
// below tests the caption too.
struct TRecordingReport : TFileReport {
    std::vector<std::string> Keys;
    void ShowError(const std::string& Caption, const std::string& Key) override {
        EXPECT_EQ(Caption, TestFileSaveCaption);
        Keys.push_back(Key);
    }
};

class TestFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Template = (fs::temp_directory_path() / "vostrel-tests-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X characters, so it needs the string's
        // own buffer, and Dir is set only afterwards.
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override {
        std::error_code Ec;
        // A test may have taken away write permission, without which the folder's entries cannot
        // be deleted. The error code keeps a failed cleanup from throwing.
        fs::permissions(Dir, fs::perms::owner_all, Ec);
        fs::remove_all(Dir, Ec);
    }
    static std::string Read(const fs::path& Path) {
        std::ifstream In(Path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    fs::path Dir;
};

TEST_F(TestFileOnDisk, SaveAndLoad) {
    TTestSuite Suite;
    Suite.Tests = {{Accepted, "a", 0, "# c\n"}, {Refused, "b", 0, ""}};
    TRecordingReport Report;
    const std::string Name = (Dir / "s.tests").string();
    ASSERT_TRUE(SaveTestSuiteFile(Name, Suite, Report));
    EXPECT_TRUE(Report.Keys.empty());
    EXPECT_EQ(Read(Name), "# c\n+ a\n- b\n");

    TTestSuiteRead Loaded = LoadTestSuiteFile(Name);
    ASSERT_TRUE(Loaded.Ok);
    EXPECT_EQ(Loaded.Suite.Tests.size(), 2u);
    EXPECT_EQ(Loaded.Suite.Tests[1].Line, 3);

    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);

    // Saving through a link replaces the file it points at and keeps the link.
    fs::create_symlink("s.tests", Dir / "link.tests");
    // One test fewer, so the check below also shows that nothing of the longer old text remains.
    Suite.Tests.pop_back();
    ASSERT_TRUE(SaveTestSuiteFile((Dir / "link.tests").string(), Suite, Report));
    EXPECT_TRUE(fs::is_symlink(Dir / "link.tests"));
    EXPECT_EQ(Read(Name), "# c\n+ a\n");
}

TEST_F(TestFileOnDisk, FailedSaveKeepsTheOldFile) {
    const std::string Name = (Dir / "s.tests").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // save is tried.
    std::ofstream(Name) << "+ old\n";
    TRecordingReport Report;
    TTestSuite Bad;
    Bad.Tests = {{Accepted, "x\ny", 0, ""}};
    EXPECT_FALSE(SaveTestSuiteFile(Name, Bad, Report));
    EXPECT_EQ(Report.Keys, std::vector<std::string>{"test_file_save_error_line"});
    EXPECT_EQ(Read(Name), "+ old\n");

    TTestSuite Good;
    Good.Tests = {{Refused, "new", 0, ""}};
    // The report keeps adding keys, so it is emptied before the next failure is checked.
    Report.Keys.clear();
    EXPECT_FALSE(SaveTestSuiteFile((Dir / "no" / "such" / "folder.tests").string(), Good, Report));
    EXPECT_EQ(Report.Keys, std::vector<std::string>{"test_file_save_error_unwritable"});
    fs::create_directory(Dir / "folder.tests");
    EXPECT_FALSE(SaveTestSuiteFile((Dir / "folder.tests").string(), Good, Report));
    EXPECT_TRUE(fs::is_directory(Dir / "folder.tests"));
    if (::geteuid() != 0) {  // root writes anywhere
        // The folder can still be read and entered, but no entry can be created or replaced in it.
        // The file's own permissions stay as they were, so the refusal comes from the folder.
        fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
        Report.Keys.clear();
        EXPECT_FALSE(SaveTestSuiteFile(Name, Good, Report));
        EXPECT_EQ(Report.Keys, std::vector<std::string>{"test_file_save_error_unwritable"});
        EXPECT_EQ(Read(Name), "+ old\n");
    }
}

TEST_F(TestFileOnDisk, ABigFileTakesAFewTimesItsSize) {
    // Short lines are the costliest per byte.
    const std::string Name = (Dir / "big.tests").string();
    std::uint64_t Size = 0;
    {
        std::ofstream Out(Name, std::ios::binary);
        std::string Block;
        // Every third line has 4 bytes and the others 5, so a block has 19114 bytes and the file
        // about 19.6 million.
        for (int i = 0; i < 4096; ++i) Block += i % 3 ? "+ ab\n" : "- b\n";
        for (int i = 0; i < 1024; ++i) Out << Block;
        Size = static_cast<std::uint64_t>(Out.tellp());
    }
    // Without a reset, an earlier and higher peak could hide what the load takes, so the limit is
    // checked only if the reset worked.
    const bool Measured = Platform::ResetPeakResident();
    const std::uint64_t Base = Platform::PeakResidentBytes();
    TTestSuiteRead R = LoadTestSuiteFile(Name);
    ASSERT_TRUE(R.Ok);
    EXPECT_EQ(R.Suite.Tests.size(), 1024u * 4096u);
    // 4 % 3 is 1, so test 4 is "+ ab"; 3 % 3 is 0, so test 3 is "- b".
    EXPECT_EQ(R.Suite.Tests.Sentence(4), "ab");
    EXPECT_EQ(R.Suite.Tests.Expected(3), Refused);
    if (Measured) {
        // With under 5 bytes a line on average, this allows about 47 bytes for each test at the
        // peak, the file's own bytes included.
        EXPECT_LE(Platform::PeakResidentBytes() - Base, 10 * Size);
    }
}

TEST_F(TestFileOnDisk, LoadProblems) {
    EXPECT_EQ(LoadTestSuiteFile((Dir / "missing.tests").string()).Key, "test_file_error_not_exists");
    EXPECT_EQ(LoadTestSuiteFile(Dir.string()).Key, "test_file_error_not_exists");  // a folder
    const std::string Name = (Dir / "bad.tests").string();
    std::ofstream(Name) << "+ a\n\n*\n";
    TTestSuiteRead R = LoadTestSuiteFile(Name);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Key, "test_file_error_malformed");
    EXPECT_EQ(R.Line, 3);
}

}  // namespace
