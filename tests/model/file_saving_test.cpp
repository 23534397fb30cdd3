// What a save does to the name it is given: only a regular file (or none) is
// replaced; a pipe, a device or a terminal is written through and stays what
// it was; a link is followed and kept; a folder or a loop of links refuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/file_saving.h"

namespace {

namespace fs = std::filesystem;

class FileSaving : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Template = (fs::temp_directory_path() / "vostrel-saving-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override {
        std::error_code Ec;
        fs::remove_all(Dir, Ec);
    }
    std::string Path(const char* Name) const { return (Dir / Name).string(); }
    static std::string Slurp(const std::string& Name) {
        std::ifstream In(Name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    // The kind of node a name is itself (a link not followed).
    static mode_t NodeType(const std::string& Name) {
        struct stat Status {};
        return ::lstat(Name.c_str(), &Status) == 0 ? (Status.st_mode & S_IFMT) : 0;
    }
    // The names in the folder: no temporary file may stay behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Dir)) Names.push_back(Entry.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    // A pipe in the folder with a reader that takes everything written.
    std::future<std::string> ReadPipe(const std::string& Name) {
        EXPECT_EQ(::mkfifo(Name.c_str(), 0600), 0);
        return std::async(std::launch::async, [Name] { return Slurp(Name); });
    }

    // A reader still waiting for a writer that never came gets the end.
    static void ReleaseReader(const std::string& Pipe) {
        const int End = ::open(Pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (End >= 0) ::close(End);
    }

    fs::path Dir;
};

TEST_F(FileSaving, APipeOrADeviceIsWrittenThroughAndKeepsItsKind) {
    // A pipe gets the bytes and stays a pipe; nothing else appears beside it.
    const std::string Pipe = Path("pipe");
    std::future<std::string> Read = ReadPipe(Pipe);
    const TSaveResult Result = ReplaceFileContents(Pipe, "through the pipe");
    EXPECT_EQ(Result, TSaveResult::Saved);
    if (Result != TSaveResult::Saved) ReleaseReader(Pipe);
    EXPECT_EQ(Read.get(), "through the pipe");
    EXPECT_EQ(NodeType(Pipe), S_IFIFO);
    EXPECT_EQ(Entries(), std::vector<std::string>{"pipe"});

    // Character devices: one that swallows everything, one that is always full.
    for (const auto& [Device, Expected] :
         {std::pair{"/dev/null", TSaveResult::Saved}, std::pair{"/dev/full", TSaveResult::WriteFailed}}) {
        if (!fs::exists(Device)) continue;
        SCOPED_TRACE(Device);
        int Error = -1;
        EXPECT_EQ(ReplaceFileContents(Device, "bytes", {}, &Error), Expected);
        EXPECT_EQ(Error != 0, Expected != TSaveResult::Saved);
        EXPECT_EQ(NodeType(Device), S_IFCHR);
        // Reached through a link, the device is written and the link kept.
        const std::string Link = Path("device-link");
        fs::create_symlink(Device, Link);
        EXPECT_EQ(ReplaceFileContents(Link, "bytes"), Expected);
        EXPECT_EQ(NodeType(Link), S_IFLNK);
        EXPECT_EQ(NodeType(Device), S_IFCHR);
        fs::remove(Link);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"pipe"});
}

TEST_F(FileSaving, ALinkIsFollowedToTheFileItNamesAndKept) {
    // A chain of links, relative and absolute, to a file there and to one not yet there.
    std::ofstream(Path("real.txt")) << "old";
    fs::create_symlink("real.txt", Path("first"));
    fs::create_symlink(Path("first"), Path("second"));
    fs::create_symlink("later.txt", Path("dangling"));
    for (const auto& [Name, Reached] : {std::pair{"second", "real.txt"}, std::pair{"dangling", "later.txt"}}) {
        SCOPED_TRACE(Name);
        EXPECT_EQ(ReplaceFileContents(Path(Name), std::string("new ") + Name), TSaveResult::Saved);
        EXPECT_EQ(NodeType(Path(Name)), S_IFLNK);
        EXPECT_EQ(NodeType(Path(Reached)), S_IFREG);
        EXPECT_EQ(Slurp(Path(Reached)), std::string("new ") + Name);
    }
    EXPECT_EQ(NodeType(Path("first")), S_IFLNK);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"dangling", "first", "later.txt", "real.txt", "second"}));

    // A folder, and a loop of links, are refused and left as they were.
    fs::create_directory(Path("folder"));
    fs::create_symlink("loop-b", Path("loop-a"));
    fs::create_symlink("loop-a", Path("loop-b"));
    for (const char* Name : {"folder", "loop-a"}) {
        SCOPED_TRACE(Name);
        int Error = 0;
        EXPECT_EQ(ReplaceFileContents(Path(Name), "x", {}, &Error), TSaveResult::Unwritable);
        EXPECT_NE(Error, 0);
    }
    EXPECT_EQ(NodeType(Path("folder")), S_IFDIR);
    EXPECT_EQ(NodeType(Path("loop-a")), S_IFLNK);
}

TEST_F(FileSaving, PiecesReachTheTargetOnlyWhenFinishedExceptThroughAPipe) {
    const std::string Target = Path("report.xml");
    std::ofstream(Target) << "old report";
    {
        TFileReplacement Unfinished;
        ASSERT_EQ(Unfinished.Open(Target), TSaveResult::Saved);
        EXPECT_TRUE(Unfinished.Write("half a "));
    }
    EXPECT_EQ(Slurp(Target), "old report");
    EXPECT_EQ(Entries(), std::vector<std::string>{"report.xml"});

    TFileReplacement Whole;
    ASSERT_EQ(Whole.Open(Target), TSaveResult::Saved);
    EXPECT_TRUE(Whole.Write("a new "));
    EXPECT_TRUE(Whole.Write("report"));
    EXPECT_EQ(Slurp(Target), "old report");
    EXPECT_EQ(Whole.Finish(), TSaveResult::Saved);
    EXPECT_EQ(Slurp(Target), "a new report");

    // A pipe whose reader goes away ends the write, not the program.
    const std::string Pipe = Path("pipe");
    ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
    std::future<void> Reader = std::async(std::launch::async, [&Pipe] {
        std::ifstream In(Pipe, std::ios::binary);
        char First = 0;
        In.get(First);
    });
    TFileReplacement Broken;
    ASSERT_EQ(Broken.Open(Pipe), TSaveResult::Saved);
    bool Written = true;
    const std::string Block(1 << 16, 'x');
    for (int i = 0; i < 64 && Written; ++i) Written = Broken.Write(Block);
    Reader.get();
    for (int i = 0; i < 64 && Written; ++i) Written = Broken.Write(Block);
    EXPECT_FALSE(Written);
    EXPECT_EQ(Broken.Finish(), TSaveResult::WriteFailed);
    EXPECT_NE(Broken.Error(), 0);
    EXPECT_EQ(NodeType(Pipe), S_IFIFO);
}

}  // namespace
