/*
 * Checks that TAppRegistry keeps named texts, numbers and booleans in one file on disk, and how it
 * behaves when that file is missing, damaged, too large or blocked. The fixture points
 * VOSTREL_CONFIG_DIR at a fresh folder, so a store has to be built after SetUp. Tests either write
 * through one store and read back through the same or a new one, or place raw bytes with WriteFile
 * and inspect the outcome with ReadFile and FolderEntries. The raw files show the format: a header
 * line, then lines such as "s language=en" for text and "n window_x=-5" for numbers, with \x and
 * two hex digits for escaped bytes.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every test gets its own settings folder through VOSTREL_CONFIG_DIR.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // Template holds the real folder name afterwards.
        std::string Template = (fs::temp_directory_path() / "vostrel_settings_XXXXXX").string();
        ASSERT_NE(mkdtemp(Template.data()), nullptr);
        Folder = Template;
        setenv("VOSTREL_CONFIG_DIR", Folder.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VOSTREL_CONFIG_DIR");
        fs::remove_all(Folder);
    }

    fs::path File() const { return Folder / "settings"; }
    // Replaces the whole file. Binary mode keeps CR, LF and NUL bytes as given, and the stream
    // closes on return, so a store built next sees the full content.
    void WriteFile(const std::string& Content) {
        std::ofstream Out(File(), std::ios::binary | std::ios::trunc);
        Out << Content;
    }
    std::string ReadFile() const {
        std::ifstream In(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    // Lists hidden files too, so a leftover temporary file shows up whatever its name. The order
    // is unspecified, which does not matter while one entry is expected.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Folder)) Names.push_back(Entry.path().filename().string());
        return Names;
    }
    // A value that is absent or unreadable reads as empty text, false or 0, with no error reported
    // to the caller.
    static void ExpectDefaults(const TAppRegistry& Store) {
        EXPECT_EQ(Store.ReadString("language"), "");
        EXPECT_FALSE(Store.ReadBool("snaptogrid"));
        for (const char* Name : {"window_x", "window_y", "window_width", "window_height"})
            EXPECT_EQ(Store.ReadInteger(Name), 0) << Name;
        EXPECT_FALSE(Store.ReadBool("window_maximized"));
    }

    fs::path Folder;
};

TEST_F(SettingsTest, FileLocationFollowsTheEnvironment) {
    EXPECT_EQ(TAppRegistry::SettingsFilePath(), File().string());
    // Both values are copied because setenv and unsetenv may invalidate the pointers getenv
    // returned. OldXdg is later only compared with null, not read through.
    const std::string Home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* OldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string SavedXdg = OldXdg ? OldXdg : "";
    // With the override gone, XDG_CONFIG_HOME decides the path, and once that is unset too,
    // .config under HOME does.
    unsetenv("VOSTREL_CONFIG_DIR");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(TAppRegistry::SettingsFilePath(), "/tmp/xdg/ZEM/settings");
    setenv("HOME", Folder.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(TAppRegistry::SettingsFilePath(), Folder.string() + "/.config/ZEM/settings");
    // The environment belongs to the whole process, so these changes would otherwise reach later
    // tests. VOSTREL_CONFIG_DIR can stay unset, as SetUp sets it again for the next test.
    setenv("HOME", Home.c_str(), 1);
    if (OldXdg) setenv("XDG_CONFIG_HOME", SavedXdg.c_str(), 1);
}

TEST_F(SettingsTest, FirstStartCreatesTheStoreAndReadsDefaults) {
    fs::remove_all(Folder);  // not even the folder exists yet
    {
        TAppRegistry Store;
        // Building the store creates the folder and the file, and KeyCreated records that this
        // instance did so.
        EXPECT_TRUE(Store.KeyCreated);
        EXPECT_TRUE(fs::is_regular_file(File()));
        ExpectDefaults(Store);
    }
    // A first start that ended before the window closed wrote nothing.
    TAppRegistry Second;
    EXPECT_FALSE(Second.KeyCreated);
    ExpectDefaults(Second);
}

TEST_F(SettingsTest, ValuesRoundTripWithTheirBytes) {
    std::string AllBytes;
    // The counter is an int because a char cannot reach 256, so the loop would not end.
    for (int C = 0; C < 256; ++C) AllBytes += static_cast<char>(C);
    // The explicit length 10 (3 + 1 + 6) carries the text past its NUL. The literal \x41 must come
    // back as four characters and not as "A", so a backslash in a value has to be escaped as well.
    const std::vector<std::string> Texts = {
        "", "en", "a=b=c", "line\nbreak\r\n", std::string("nul\0inside", 10), "\\x41 not an escape", "Slovenčina",
        "s fake=line\nn other=5", AllBytes};
    TAppRegistry Store;
    for (const std::string& Text : Texts) {
        ASSERT_TRUE(Store.WriteString("language", Text));
        // A new instance does the reading, so the text must have gone through the file and not
        // just through the memory of Store.
        EXPECT_EQ(TAppRegistry().ReadString("language"), Text);
    }
    EXPECT_EQ(TAppRegistry().ReadInteger("other"), 0);  // the value above did not make a new line
    for (std::int32_t Number : {0, 1, -1, 640, INT32_MIN, INT32_MAX}) {
        ASSERT_TRUE(Store.WriteInteger("window_x", Number));
        EXPECT_EQ(TAppRegistry().ReadInteger("window_x"), Number);
    }
    // Names need the same escaping as values: this one contains "=", a line feed and NUL, each of
    // which could otherwise break up the line.
    ASSERT_TRUE(Store.WriteString(AllBytes, "odd name"));
    EXPECT_EQ(Store.ReadString(AllBytes), "odd name");
    EXPECT_EQ(Store.ReadInteger("window_x"), INT32_MAX);  // other values are kept
}

TEST_F(SettingsTest, ValuesKeepTheirType) {
    TAppRegistry Store;
    // A value is found only under the type it was written with: the text "12" is not converted to
    // the number 12, and the number 5 is not returned as text.
    ASSERT_TRUE(Store.WriteString("window_x", "12"));
    ASSERT_TRUE(Store.WriteInteger("language", 5));
    ASSERT_TRUE(Store.WriteString("snaptogrid", "1"));
    EXPECT_EQ(Store.ReadInteger("window_x"), 0);
    EXPECT_EQ(Store.ReadString("language"), "");
    EXPECT_FALSE(Store.ReadBool("snaptogrid"));
}

TEST_F(SettingsTest, BooleansAreNumbersAndAnyNonZeroIsTrue) {
    TAppRegistry Store;
    ASSERT_TRUE(Store.WriteInteger("snaptogrid", 7));
    EXPECT_TRUE(Store.ReadBool("snaptogrid"));
    ASSERT_TRUE(Store.WriteInteger("snaptogrid", -1));
    EXPECT_TRUE(Store.ReadBool("snaptogrid"));
    // WriteBool stores exactly 1 or 0, so a boolean can be read back with ReadInteger.
    ASSERT_TRUE(Store.WriteBool("window_maximized", true));
    EXPECT_EQ(Store.ReadInteger("window_maximized"), 1);
    ASSERT_TRUE(Store.WriteBool("window_maximized", false));
    EXPECT_EQ(Store.ReadInteger("window_maximized"), 0);
}

TEST_F(SettingsTest, InstancesSeeEachOthersWrites) {
    // Both stores exist before the first write, so values loaded at construction would be stale.
    // The last check shows that the write by Second also kept the language First had stored.
    TAppRegistry First;
    TAppRegistry Second;
    ASSERT_TRUE(First.WriteString("language", "en"));
    EXPECT_EQ(Second.ReadString("language"), "en");
    ASSERT_TRUE(Second.WriteBool("snaptogrid", true));
    EXPECT_TRUE(First.ReadBool("snaptogrid"));
    EXPECT_EQ(First.ReadString("language"), "en");
}

TEST_F(SettingsTest, WritingRecreatesADeletedStore) {
    TAppRegistry Store;
    ASSERT_TRUE(Store.WriteString("language", "en"));
    fs::remove_all(Folder);
    // The same instance wrote "en" a moment ago, yet it must follow the file on disk and report
    // the default.
    EXPECT_EQ(Store.ReadString("language"), "");
    ASSERT_TRUE(Store.WriteBool("snaptogrid", true));
    EXPECT_TRUE(fs::is_regular_file(File()));
    EXPECT_TRUE(Store.ReadBool("snaptogrid"));
    EXPECT_FALSE(TAppRegistry().KeyCreated);
}

// A file that is not a settings file this version can read (or no file at
// all where one belongs) reads as defaults, and no write replaces it: the
// values in it would be lost.
TEST_F(SettingsTest, FileThatCannotBeReadIsNeverWrittenOver) {
    // In order: binary bytes, a missing header, another number in the header, a header with a
    // second CR (one before the line feed is accepted), and a file one byte over MaxFileSize.
    const std::vector<std::string> Unreadable = {
        std::string("\x00\xff\x13garbage\n\n", 12),
        "s language=en\nn snaptogrid=1\n",  // no header line
        "VOSTREL SETTINGS 2\ns language=en\n",
        "VOSTREL SETTINGS 1\r\r\ns language=en\n",
        std::string(TAppRegistry::MaxFileSize + 1, '\n'),
    };
    for (const std::string& Content : Unreadable) {
        SCOPED_TRACE(Content.substr(0, 24));
        WriteFile(Content);
        TAppRegistry Store;
        EXPECT_FALSE(Store.KeyCreated);
        ExpectDefaults(Store);
        EXPECT_FALSE(Store.WriteString("language", "en"));
        EXPECT_FALSE(Store.WriteBool("snaptogrid", true));
        EXPECT_TRUE(ReadFile() == Content) << "the file was written over";
        // A refused write must not leave a temporary file behind either.
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings"});
    }

    fs::remove(File());
    // Opening a FIFO for reading normally blocks until a writer appears, so a store that opened it
    // like a regular file would hang here.
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    TAppRegistry Store;
    EXPECT_FALSE(Store.WriteBool("snaptogrid", true));
    EXPECT_TRUE(fs::is_fifo(File()));
}

// Lines may end in CR LF, as after an edit on another system.
TEST_F(SettingsTest, LinesEndingInCarriageReturnAndLineFeedRead) {
    // The last line has no line end. The write below must not join its new line to it, or
    // snaptogrid would be lost.
    WriteFile("VOSTREL SETTINGS 1\r\ns language=en\r\nn window_x=-5\r\nn snaptogrid=1");
    TAppRegistry Store;
    EXPECT_EQ(Store.ReadString("language"), "en");
    EXPECT_EQ(Store.ReadInteger("window_x"), -5);
    ASSERT_TRUE(Store.WriteInteger("window_y", 7));
    EXPECT_EQ(Store.ReadString("language"), "en");
    EXPECT_EQ(Store.ReadInteger("window_x"), -5);
    EXPECT_TRUE(Store.ReadBool("snaptogrid"));
    EXPECT_EQ(Store.ReadInteger("window_y"), 7);
}

// An empty file holds no values to lose: it is simply written.
TEST_F(SettingsTest, EmptyFileIsWritten) {
    WriteFile("");
    TAppRegistry Store;
    // KeyCreated is about the file and not its content: an empty file was already there, so it is
    // false.
    EXPECT_FALSE(Store.KeyCreated);
    ASSERT_TRUE(Store.WriteString("language", "en"));
    EXPECT_EQ(TAppRegistry().ReadString("language"), "en");
}

TEST_F(SettingsTest, DamagedLinesAreSkippedAndTheOthersRead) {
    // The faults are: not a number, above INT32_MAX (2147483647), a trailing space, non-hex escape
    // digits, a cut-off escape without "=", an unknown type letter and a missing space after the
    // letter. The final line is valid: \x3D is "=" and \x0A a line feed, giving the name "a=b".
    WriteFile(
        "VOSTREL SETTINGS 1\n"
        "n window_x=abc\n"
        "n window_y=99999999999\n"
        "n window_width=12 \n"
        "s language=bad\\xZZescape\n"
        "s broken\\x4\n"
        "q window_height=5\n"
        "n snaptogrid=1\n"
        "nwindow_maximized=1\n"
        "s a\\x3Db=kept\\x0Aline\n");
    TAppRegistry Store;
    EXPECT_EQ(Store.ReadInteger("window_x"), 0);
    EXPECT_EQ(Store.ReadInteger("window_y"), 0);
    EXPECT_EQ(Store.ReadInteger("window_width"), 0);
    EXPECT_EQ(Store.ReadString("language"), "");
    EXPECT_EQ(Store.ReadInteger("window_height"), 0);
    EXPECT_FALSE(Store.ReadBool("window_maximized"));
    EXPECT_TRUE(Store.ReadBool("snaptogrid"));
    EXPECT_EQ(Store.ReadString("a=b"), "kept\nline");

    // A write keeps the lines it could not read, as they were.
    ASSERT_TRUE(Store.WriteInteger("window_x", 3));
    const std::string Written = ReadFile();
    for (const char* Line : {"n window_x=abc\n", "n window_y=99999999999\n", "n window_width=12 \n",
                             "s language=bad\\xZZescape\n", "s broken\\x4\n", "q window_height=5\n",
                             "nwindow_maximized=1\n"})
        EXPECT_NE(Written.find(Line), std::string::npos) << Line;
    // The file now holds both "n window_x=abc" and the new value; the damaged line must not hide
    // the 3.
    EXPECT_EQ(Store.ReadInteger("window_x"), 3);
    EXPECT_EQ(Store.ReadString("a=b"), "kept\nline");
    EXPECT_TRUE(Store.ReadBool("snaptogrid"));
}

TEST_F(SettingsTest, WritesLeaveNoTemporaryFiles) {
    TAppRegistry Store;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Store.WriteInteger("window_x", i));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings"});
}

TEST_F(SettingsTest, FailedWriteReportsFalseAndKeepsTheStore) {
    TAppRegistry Store;
    ASSERT_TRUE(Store.WriteString("language", "en"));
    const std::string Before = ReadFile();
    // The value alone fills MaxFileSize, so with its name and the header the file would pass the
    // limit and could not be read again. The write has to fail before the old file is touched.
    EXPECT_FALSE(Store.WriteString("language", std::string(TAppRegistry::MaxFileSize, 'x')));
    EXPECT_EQ(ReadFile(), Before);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"settings"});

    // A folder where the file belongs: nothing can be stored, nothing throws.
    fs::remove(File());
    fs::create_directory(File());
    TAppRegistry Blocked;
    EXPECT_FALSE(Blocked.KeyCreated);
    EXPECT_FALSE(Blocked.WriteBool("snaptogrid", true));
    EXPECT_FALSE(Blocked.ReadBool("snaptogrid"));
}

}  // namespace
