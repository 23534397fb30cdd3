/*
 * Writes small language files into a temporary program folder, loads them through
 * TApplicationTranslation and checks the texts that come back. The cases cover how lines are
 * split, trimmed and unescaped, how the hash table is sized and probed, and what happens when a
 * file is missing or too large. Many checks rest on one rule: GetText returns the key itself when
 * it has no record for it. GetSize also serves as a count of entries, since the table size follows
 * from the number of counted lines.
 */
#include "base/translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A program folder of its own with a language/ folder in it.
class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Template = (fs::temp_directory_path() / "vostrel_translation_XXXXXX").string();
        ASSERT_NE(mkdtemp(Template.data()), nullptr);
        Folder = Template;
        // WriteLanguage does not create this folder, so it has to exist before the first file is
        // written.
        fs::create_directory(Folder / "language");
    }
    void TearDown() override { fs::remove_all(Folder); }

    void WriteLanguage(const std::string& Name, const std::string& Content) {
        // Opening replaces an earlier file of the same name, and the stream closes on return, so a
        // load right after the call sees the whole content.
        std::ofstream Out(Folder / "language" / (Name + ".lng"), std::ios::binary);
        Out << Content;
    }
    std::string ApplicationPath() const { return Folder.string() + "/"; }

    fs::path Folder;
};

TEST_F(TranslationTest, EntriesAreTrimmedSplitAtTheFirstEqualsAndUnescaped) {
    WriteLanguage("default",
                  "a = b = c\n"
                  "  key=  value with spaces  \n"
                  "\t ctl \x01=\x1f value\x7f \t\x02\n"
                  "hash=#value\n"
                  "in#side=x # y\n"
                  "esc=line1\\nline2\n"
                  "escs=\\n\\nend\\n\n"
                  "upper=a\\Nb\n"
                  "tab=a\\tb\n"
                  "slash=a\\\n"
                  "double=a\\\\nb\n"
                  "empty=\n"
                  "utf=Uložiť\n"
                  "key\\n=kept\n");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    // The two characters \n in a text become a carriage return and a line feed. A backslash has no
    // escape of its own: in a\\nb the first one stays and the second still forms the line break
    // with the n.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"a", "b = c"},
        {"key", "value with spaces"},
        {"ctl", "value\x7f"},  // 127 is above 32, so it stays
        {"hash", "#value"},
        {"in#side", "x # y"},
        {"esc", "line1\r\nline2"},
        {"escs", "\r\n\r\nend\r\n"},
        {"upper", "a\\Nb"},
        {"tab", "a\\tb"},
        {"slash", "a\\"},
        {"double", "a\\\r\nb"},
        {"empty", ""},
        {"utf", "Uložiť"},
        {"key\\n", "kept"},  // keys keep their backslashes
    };
    for (const auto& [Key, Text] : Cases) EXPECT_EQ(T.GetText(Key), Text) << Key;
}

TEST_F(TranslationTest, CommentsAreSkippedAndDoNotCount) {
    WriteLanguage("default", "#key=value\n   # comment\n\t#x=y\nreal=1\n");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    EXPECT_EQ(T.GetText("key"), "key");
    EXPECT_EQ(T.GetText("#key"), "#key");
    EXPECT_EQ(T.GetText("x"), "x");
    EXPECT_EQ(T.GetText("real"), "1");
    // One entry needs a table of 2; had the three comment lines counted too, 4 entries would have
    // given 8.
    EXPECT_EQ(T.GetSize(), 2u);
}

TEST_F(TranslationTest, OnlyCommentsGiveTwoEmptySlots) {
    WriteLanguage("default", "# nothing here\n#menufile=File\n");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    EXPECT_EQ(T.GetSize(), 2u);
    EXPECT_EQ(T.GetStep(), 1u);
    EXPECT_EQ(T.GetText("menufile"), "menufile");
}

TEST_F(TranslationTest, LaterDuplicateWinsAndKeysAreCaseSensitive) {
    WriteLanguage("default", "menufile=First\nMenuFile=Capital\nmenufile=Second\n");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    EXPECT_EQ(T.GetText("menufile"), "Second");
    EXPECT_EQ(T.GetText("MenuFile"), "Capital");
    EXPECT_EQ(T.GetText("MENUFILE"), "MENUFILE");
}

TEST_F(TranslationTest, LineWithoutEqualsIsCountedButNeverFoundByItsText) {
    WriteLanguage("default", "just some words\nk=v\n");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    EXPECT_EQ(T.GetSize(), 4u);  // two counted lines
    EXPECT_EQ(T.GetText("just some words"), "just some words");
    EXPECT_EQ(T.GetText("k"), "v");
}

TEST_F(TranslationTest, BlankLinesAreIgnoredAndNotCounted) {
    WriteLanguage("default", "\n\n   \n\t\x01\nk=v\n\r\n\nj=w\n   \n");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    EXPECT_EQ(T.GetSize(), 4u);
    EXPECT_EQ(T.GetText("k"), "v");
    EXPECT_EQ(T.GetText("j"), "w");
}

TEST_F(TranslationTest, LinesEndWithCrLfLfOrCr) {
    // After d=4 come a lone carriage return and then a CR LF pair, which makes an empty line in
    // between; e=5 ends with the file.
    WriteLanguage("default", "a=1\r\nb=2\rc=3\nd=4\r\r\ne=5");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    for (const auto& [Key, Text] : std::vector<std::pair<std::string, std::string>>{
             {"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}})
        EXPECT_EQ(T.GetText(Key), Text) << Key;
}

// Twice the entries is rounded up to a power of two, with 2 as the least: 9 entries need 18 and
// get 32, 129 need 258 and get 512. The step is a sixteenth of the size but at least 1, so 256
// slots give 16 and 8 slots give 1.
TEST_F(TranslationTest, TableIsTheSmallestPowerOfTwoHoldingTwiceTheEntries) {
    struct TCase {
        int Entries;
        std::uint32_t Size, Step;
    };
    for (const TCase& C : {TCase{0, 2, 1}, TCase{1, 2, 1}, TCase{2, 4, 1}, TCase{3, 8, 1}, TCase{8, 16, 1},
                           TCase{9, 32, 2}, TCase{100, 256, 16}, TCase{129, 512, 32}}) {
        std::string Content;
        for (int i = 0; i < C.Entries; ++i) Content += "key" + std::to_string(i) + "=text" + std::to_string(i) + "\n";
        WriteLanguage("default", Content);
        TApplicationTranslation T(ApplicationPath());
        ASSERT_TRUE(T.LoadLanguage("default"));
        EXPECT_EQ(T.GetSize(), C.Size) << C.Entries;
        EXPECT_EQ(T.GetStep(), C.Step) << C.Entries;
        for (int i = 0; i < C.Entries; ++i)
            EXPECT_EQ(T.GetText("key" + std::to_string(i)), "text" + std::to_string(i)) << C.Entries;
    }
}

TEST(TranslationHash, IsThePositionalByteSum) {
    EXPECT_EQ(KeyHash(""), 0u);
    EXPECT_EQ(KeyHash("a"), 97u);
    // Each byte is multiplied by its position counted from 1, so "ab" and "ba" get different sums:
    // 97 + 196 = 293 against 98 + 194 = 292.
    EXPECT_EQ(KeyHash("ab"), 97u + 2 * 98u);
    EXPECT_EQ(KeyHash("\xff"), 255u);  // bytes are unsigned
}

// 20 one-byte keys whose codes are multiples of 4 share one probe sequence
// of a 64-slot table (step 4): 16 slots. The 17th and later land in slot 0,
// each replacing the record there.
TEST_F(TranslationTest, FullProbeSequenceFallsBackToSlotZero) {
    const std::string Keys = "048<@DHLPTX\\`dhlptx|";
    ASSERT_EQ(Keys.size(), 20u);
    std::string Content;
    for (char K : Keys) Content += std::string(1, K) + "=text" + K + "\n";
    WriteLanguage("default", Content);
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    ASSERT_EQ(T.GetSize(), 64u);
    ASSERT_EQ(T.GetStep(), 4u);
    // '@' (64) had slot 0 to itself until the overflow took it.
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        const std::string Key(1, Keys[i]);
        // A key starts at its code modulo 64: '0' (48) takes slot 48, '@' slot 0 and 'l' (108)
        // slot 44, which fills the sixteenth and last. Then p, t, x and | each overwrite slot 0,
        // so of these just |, at index 19, can still be found.
        const bool Kept = (i < 16 && Keys[i] != '@') || i == 19;
        EXPECT_EQ(T.GetText(Key), Kept ? "text" + Key : Key) << Key;
    }
}

TEST_F(TranslationTest, MissingLanguageFallsBackToDefault) {
    WriteLanguage("default", "menufile=Súbor\n");
    WriteLanguage("en", "menufile=File\n");
    fs::create_directory(Folder / "language" / "dir.lng");  // a directory is no file
    TApplicationTranslation T(ApplicationPath());
    EXPECT_EQ(T.LanguageFileName("en"), ApplicationPath() + "language/en.lng");

    ASSERT_TRUE(T.LoadLanguage("en"));
    EXPECT_EQ(T.GetText("menufile"), "File");
    for (const std::string Name : {"xx", "", "EN", "dir"}) {
        // English is loaded again before each name, so the Slovak text afterwards can come only
        // from a new fallback and not from the round before.
        ASSERT_TRUE(T.LoadLanguage("en"));
        EXPECT_TRUE(T.LoadLanguage(Name)) << Name;
        EXPECT_EQ(T.GetText("menufile"), "Súbor") << Name;
    }
}

TEST_F(TranslationTest, WithoutDefaultFileTheTableStays) {
    TApplicationTranslation T(ApplicationPath());
    EXPECT_FALSE(T.LoadLanguage("default"));
    EXPECT_FALSE(T.LoadLanguage(""));
    EXPECT_EQ(T.GetSize(), 0u);
    EXPECT_EQ(T.GetText("menufile"), "menufile");

    WriteLanguage("en", "menufile=File\n");
    ASSERT_TRUE(T.LoadLanguage("en"));
    // Neither fr nor default has a file here, so the load fails and the English table from before
    // must still answer.
    EXPECT_FALSE(T.LoadLanguage("fr"));
    EXPECT_FALSE(T.LoadLanguage("default"));
    EXPECT_EQ(T.GetText("menufile"), "File");
}

TEST_F(TranslationTest, LoadingReplacesTheWholeTable) {
    WriteLanguage("default", "menufile=Súbor\n");
    WriteLanguage("en", "menufile=File\nmenuexit=Exit\n");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("en"));
    ASSERT_TRUE(T.LoadLanguage("default"));
    EXPECT_EQ(T.GetText("menufile"), "Súbor");
    EXPECT_EQ(T.GetText("menuexit"), "menuexit");
}

TEST_F(TranslationTest, OversizedFileIsRefusedAndTheTableStays) {
    WriteLanguage("default", "menufile=Súbor\n");
    TApplicationTranslation T(ApplicationPath());
    ASSERT_TRUE(T.LoadLanguage("default"));
    WriteLanguage("en", std::string(TApplicationTranslation::MaxFileSize + 1, 'a'));
    // The result matters as much as the text: a fallback to default would show the same word but
    // return true.
    EXPECT_FALSE(T.LoadLanguage("en"));
    EXPECT_EQ(T.GetText("menufile"), "Súbor");

    // A file of exactly the limit is still read.
    std::string AtLimit = "menufile=File\n";
    // The padding follows a line feed, so it forms one long comment line and the file still holds
    // a single entry.
    AtLimit.resize(TApplicationTranslation::MaxFileSize, '#');
    WriteLanguage("en", AtLimit);
    EXPECT_TRUE(T.LoadLanguage("en"));
    EXPECT_EQ(T.GetText("menufile"), "File");
}

}  // namespace
