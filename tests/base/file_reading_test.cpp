/*
 * Tries the file reading functions on real files in a temporary folder that is made before each
 * test and removed after it. Whole-file reads are checked for status and bytes, then the piecewise
 * reader for its count of bytes left. That reader is opened first and then faces a file that grows
 * or shrinks, so the order of opening, changing and reading is what these checks rest on.
 */
#include "base/file_reading.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class FileReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Template = (fs::temp_directory_path() / "vostrel-file-reading-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable string, and
        // Dir is set only once the folder exists.
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Write(const std::string& Name, const std::string& Bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the path is returned.
        std::ofstream(Dir / Name, std::ios::binary | std::ios::trunc) << Bytes;
        return (Dir / Name).string();
    }
    fs::path Dir;
};

TEST_F(FileReadingTest, WholeFilesWithinTheLimit) {
    // The length is given because the text holds a zero byte, where a plain literal would end.
    const std::string Bytes("line\r\n\0\xff", 8);
    const std::string Name = Write("f", Bytes);
    const TFileContent Read = ReadRegularFile(Name, 8);
    EXPECT_EQ(Read.Status, TReadStatus::Ok);
    EXPECT_EQ(Read.Bytes, Bytes);
    EXPECT_EQ(ReadRegularFile(Write("empty", ""), 0).Status, TReadStatus::Ok);

    // The file has 8 bytes: a limit of 8 reads it, 7 refuses it and hands back no part of it.
    const TFileContent Large = ReadRegularFile(Name, 7);
    EXPECT_EQ(Large.Status, TReadStatus::TooLarge);
    EXPECT_TRUE(Large.Bytes.empty());
    EXPECT_EQ(ReadRegularFile((Dir / "none").string(), 100).Status, TReadStatus::Missing);
    EXPECT_EQ(ReadRegularFile(Dir.string(), 100).Status, TReadStatus::Missing);
}

// A pipe nobody writes to is refused at once, never waited on; a regular
// file the user may not read is told apart from a missing one.
TEST_F(FileReadingTest, PipesAreNotWaitedOnAndUnreadableFilesAreNamedSo) {
    const fs::path Pipe = Dir / "pipe";
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
    TRegularFileReader FromPipe;
    EXPECT_EQ(FromPipe.Open(Pipe.string()), TReadStatus::Missing);
    EXPECT_EQ(ReadRegularFile(Pipe.string(), 100).Status, TReadStatus::Missing);

    // Permission bits do not stop the superuser, so the rest would fail there; the pipe checks
    // have already run.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser reads every file";
    const std::string Locked = Write("locked", "secret");
    fs::permissions(Locked, fs::perms::none);
    TRegularFileReader FromLocked;
    EXPECT_EQ(FromLocked.Open(Locked), TReadStatus::Unreadable);
}

TEST_F(FileReadingTest, NameExistsTellsMissingFromUnreadable) {
    EXPECT_TRUE(NameExists(Write("f", "x")));
    EXPECT_TRUE(NameExists(Dir.string()));
    EXPECT_FALSE(NameExists((Dir / "none").string()));
    fs::create_symlink(Dir / "none", Dir / "dangling");
    EXPECT_FALSE(NameExists((Dir / "dangling").string()));
}

// Piece by piece: the length is known at once, nothing past the end is read.
TEST_F(FileReadingTest, ReaderTakesPiecesUpToTheLengthAtOpening) {
    const std::string Name = Write("f", "abcdefgh");
    TRegularFileReader File;
    ASSERT_EQ(File.Open(Name), TReadStatus::Ok);
    EXPECT_EQ(File.Size(), 8u);
    char Piece[8] = {};
    ASSERT_TRUE(File.Read(Piece, 3));
    EXPECT_EQ(std::string(Piece, 3), "abc");
    EXPECT_EQ(File.Left(), 5u);
    // A refused read takes nothing: the next one still gets "defgh".
    EXPECT_FALSE(File.Read(Piece, 6));  // more than is left
    ASSERT_TRUE(File.Read(Piece, 5));
    EXPECT_EQ(std::string(Piece, 5), "defgh");
    EXPECT_EQ(File.Left(), 0u);
    EXPECT_TRUE(File.EndsAsOpened());

    // A file that grew after opening is noticed; one that shrank fails to read.
    TRegularFileReader Growing;
    ASSERT_EQ(Growing.Open(Name), TReadStatus::Ok);
    std::ofstream(Dir / "f", std::ios::binary | std::ios::app) << "ij";
    ASSERT_TRUE(Growing.Read(Piece, 8));
    EXPECT_FALSE(Growing.EndsAsOpened());
    TRegularFileReader Shrinking;
    ASSERT_EQ(Shrinking.Open(Name), TReadStatus::Ok);
    // The file had 10 bytes when Shrinking opened it, so 8 are within its length but just 4
    // remain.
    fs::resize_file(Dir / "f", 4);
    EXPECT_FALSE(Shrinking.Read(Piece, 8));

    TRegularFileReader Folder;
    EXPECT_EQ(Folder.Open(Dir.string()), TReadStatus::Missing);
    EXPECT_FALSE(Folder.Read(Piece, 0 + 1));
}

}  // namespace
