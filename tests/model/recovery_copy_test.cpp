#include "model/recovery_copy.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/platform.h"

namespace fs = std::filesystem;

namespace {

class RecoveryCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Template = (fs::temp_directory_path() / "vostrel-recovery-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override {
        Platform::SetWriteHook(nullptr);
        fs::remove_all(Dir);
    }
    std::string Folder() const { return (Dir / "state" / "vostrel" / "recovery").string() + "/"; }
    static std::string Slurp(const std::string& Path) {
        std::ifstream In(Path, std::ios::binary);
        std::stringstream Bytes;
        Bytes << In.rdbuf();
        return Bytes.str();
    }
    fs::path Dir;
};

TRecoveryCopy Sample(std::string Machine) {
    TRecoveryCopy Copy;
    Copy.ProcessId = 4321;
    Copy.Time = 1765000000;
    Copy.FileName = "/home/user/my machine.mch";
    Copy.MachineBytes = std::move(Machine);
    Copy.TestsText = "+ ab\n- \n";
    return Copy;
}

void ExpectSame(const TRecoveryCopy& A, const TRecoveryCopy& B) {
    EXPECT_EQ(A.ProcessId, B.ProcessId);
    EXPECT_EQ(A.Time, B.Time);
    EXPECT_EQ(A.FileName, B.FileName);
    EXPECT_EQ(A.MachineBytes, B.MachineBytes);
    EXPECT_EQ(A.TestsText, B.TestsText);
}

TEST(RecoveryCopyFormat, AnyBytesComeBackExactly) {
    TRecoveryCopy Never = Sample(std::string("\x1c\0\0\0ZEM\nend\n", 12));
    Never.FileName.clear();  // a machine never saved
    Never.TestsText.clear();
    TRecoveryCopy Odd = Sample("machine 5\n");
    Odd.FileName = "line\nbreak\r\n.mch";
    for (const TRecoveryCopy& Copy : {Sample("bytes"), Never, Odd}) {
        std::string Problem;
        const auto Back = ParseRecoveryCopy(RecoveryCopyBytes(Copy), Problem);
        ASSERT_TRUE(Back) << Problem;
        ExpectSame(*Back, Copy);
    }
}

TEST(RecoveryCopyFormat, EveryDamageIsReportedNotRead) {
    const std::string Whole = RecoveryCopyBytes(Sample("the machine's bytes"));
    // Every cut-off prefix, as a crash of the writer without the rename
    // would not leave but a damaged disk might.
    for (std::size_t Length = 0; Length < Whole.size(); ++Length) {
        std::string Problem;
        EXPECT_FALSE(ParseRecoveryCopy(std::string_view(Whole).substr(0, Length), Problem)) << Length;
        EXPECT_FALSE(Problem.empty()) << Length;
    }
    struct TCase {
        std::string Bytes;
        std::string Problem;
    };
    std::string LongerLength = Whole;
    LongerLength.replace(LongerLength.find("machine 19"), 10, "machine 99");
    std::string NoNumber = Whole;
    NoNumber.replace(NoNumber.find("time 1"), 6, "time x");
    const TCase Cases[] = {
        {"+ ab\n- ba\n", "not a recovery copy"},
        {Whole + "x", "bytes follow the end"},
        {LongerLength, "the field \"machine\" is shorter than its length says"},
        {NoNumber, "the field \"time\" holds no number"},
    };
    for (const TCase& Case : Cases) {
        std::string Problem;
        EXPECT_FALSE(ParseRecoveryCopy(Case.Bytes, Problem));
        EXPECT_EQ(Problem, Case.Problem);
    }
}

TEST(RecoveryCopyNames, KeyedByProcess) {
    EXPECT_EQ(RecoveryCopyPath("/s/", 77), "/s/vostrel-77.recovery");
    EXPECT_EQ(RecoveryCopyOwner("vostrel-77.recovery"), 77u);
    for (const char* Foreign : {"vostrel-.recovery", "vostrel-7x.recovery", "vostrel-77.recovery.tmp",
                                "vostrel-77.recovery.damaged", "other-77.recovery", "vostrel-99999999999.recovery"})
        EXPECT_FALSE(RecoveryCopyOwner(Foreign)) << Foreign;
}

TEST_F(RecoveryCopyTest, TheFolderFollowsTheStateHome) {
    const char* OldState = std::getenv("XDG_STATE_HOME");
    const std::string SavedState = OldState ? OldState : "";
    const std::string SavedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("XDG_STATE_HOME", "/x/state", 1);
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(RecoveryFolder(), "/x/state/vostrel/recovery/");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // ignored, as the convention says
    EXPECT_EQ(RecoveryFolder(), "/home/u/.local/state/vostrel/recovery/");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RecoveryFolder(), "/home/u/.local/state/vostrel/recovery/");
    setenv("HOME", SavedHome.c_str(), 1);
    if (OldState) setenv("XDG_STATE_HOME", SavedState.c_str(), 1);
}

TEST_F(RecoveryCopyTest, WrittenPrivatelyAndReadBack) {
    const std::string Path = RecoveryCopyPath(Folder(), 4321);
    ASSERT_TRUE(WriteRecoveryCopy(Path, Sample("first")));
    ASSERT_TRUE(WriteRecoveryCopy(Path, Sample("second")));
    std::string Problem;
    const auto Back = ReadRecoveryCopy(Path, Problem);
    ASSERT_TRUE(Back) << Problem;
    ExpectSame(*Back, Sample("second"));
    EXPECT_EQ(fs::status(Path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(Path + ".tmp"));
}

// A power cut while the new copy is written: only part of its bytes reach
// the disk. The previous copy must still be there, whole.
TEST_F(RecoveryCopyTest, APowerCutWhileWritingKeepsThePreviousCopy) {
    const std::string Path = RecoveryCopyPath(Folder(), 4321);
    ASSERT_TRUE(WriteRecoveryCopy(Path, Sample("the previous machine")));
    const std::string Previous = Slurp(Path);
    for (Platform::TWriteHook Cut : {+[](std::string_view Bytes) { return Bytes.size() / 2; },
                                     +[](std::string_view) { return std::size_t{0}; },
                                     +[](std::string_view Bytes) { return Bytes.size() - 1; }}) {
        Platform::SetWriteHook(Cut);
        EXPECT_FALSE(WriteRecoveryCopy(Path, Sample(std::string(100000, 'n'))));
        Platform::SetWriteHook(nullptr);
        EXPECT_EQ(Slurp(Path), Previous);
        std::string Problem;
        EXPECT_TRUE(ReadRecoveryCopy(Path, Problem)) << Problem;
    }
    // A temporary file left by a writer cut off for real does not stop the next copy.
    std::ofstream(Path + ".tmp") << "half";
    ASSERT_TRUE(WriteRecoveryCopy(Path, Sample("next")));
    EXPECT_FALSE(fs::exists(Path + ".tmp"));
}

// Whether a copy's run has ended is told by its hold, not by its process id:
// an id now taken by another process (after a restart) says nothing.
TEST_F(RecoveryCopyTest, ACopyNobodyHoldsIsOrphanedWhateverItsProcessIdIsNow) {
    // A process that has ended: a child that exits at once, waited for.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(Child, nullptr, 0), Child);
    const std::string Ended = RecoveryCopyPath(Folder(), static_cast<unsigned>(Child));
    ASSERT_TRUE(WriteRecoveryCopy(Ended, Sample("ended")));
    // An id a running process has now, though it is no window: the parent of this test.
    const std::string Reused = RecoveryCopyPath(Folder(), static_cast<unsigned>(::getppid()));
    ASSERT_TRUE(WriteRecoveryCopy(Reused, Sample("an id used again")));
    // A window that runs holds its own copy.
    const std::string Mine = RecoveryCopyPath(Folder(), Platform::ProcessId());
    TRecoveryHold Hold;
    ASSERT_TRUE(Hold.Take(Mine, false));
    ASSERT_TRUE(WriteRecoveryCopy(Mine, Sample("mine")));
    std::ofstream(Folder() + "notes.txt") << "not a copy";
    std::ofstream(Folder() + "vostrel-1.recovery.damaged") << "set aside before";

    std::vector<std::string> Expected{Ended, Reused};
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(OrphanedRecoveryCopies(Folder()), Expected);
    EXPECT_TRUE(OrphanedRecoveryCopies((Dir / "missing").string()).empty());
    // Let go, as by a window that ends, its copy is an ended run's too.
    Hold.Release();
    EXPECT_EQ(OrphanedRecoveryCopies(Folder()).size(), 3u);
}

// A window killed outright: its hold ends with its process.
TEST_F(RecoveryCopyTest, TheHoldOfAKilledProcessEndsWithIt) {
    const std::string Path = RecoveryCopyPath(Folder(), 77);
    ASSERT_TRUE(WriteRecoveryCopy(Path, Sample("the killed window's")));
    int Ready[2];
    ASSERT_EQ(::pipe(Ready), 0);
    const pid_t Window = ::fork();
    ASSERT_GE(Window, 0);
    if (Window == 0) {
        TRecoveryHold Own;
        const char Said = Own.Take(Path, false) ? 'y' : 'n';
        if (::write(Ready[1], &Said, 1) != 1) ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char Said = 0;
    ASSERT_EQ(::read(Ready[0], &Said, 1), 1);
    EXPECT_EQ(Said, 'y');
    EXPECT_TRUE(OrphanedRecoveryCopies(Folder()).empty());
    TRecoveryHold Other;
    EXPECT_FALSE(Other.Take(Path, true));
    ::kill(Window, SIGKILL);
    ASSERT_EQ(::waitpid(Window, nullptr, 0), Window);
    EXPECT_EQ(OrphanedRecoveryCopies(Folder()), std::vector<std::string>{Path});
    EXPECT_TRUE(Other.Take(Path, true));
    ::close(Ready[0]);
    ::close(Ready[1]);
}

// Two windows started together: the first to take a copy offers it, the
// other passes it by; once restored or discarded it is gone for both, and a
// copy kept for later can be taken again.
TEST_F(RecoveryCopyTest, OnlyOneWindowTakesACopyToOffer) {
    const std::string Path = RecoveryCopyPath(Folder(), 4321);
    ASSERT_TRUE(WriteRecoveryCopy(Path, Sample("orphaned")));
    TRecoveryHold First, Second;
    ASSERT_TRUE(First.Take(Path, true));
    EXPECT_FALSE(Second.Take(Path, true));
    First.Release();  // Later
    EXPECT_TRUE(fs::exists(Path));
    ASSERT_TRUE(Second.Take(Path, true));
    EXPECT_FALSE(First.Take(Path, true));
    Second.Release(true);  // Restore or Discard
    EXPECT_FALSE(First.Take(Path, true));
    // Nothing is left behind: no copy, no lock file.
    EXPECT_TRUE(fs::is_empty(Folder()));

    // A lock file whose copy is gone (its window ended having written none)
    // is cleared away; a held one is kept.
    TRecoveryHold Waiting;
    ASSERT_TRUE(Waiting.Take(RecoveryCopyPath(Folder(), 5), false));
    std::ofstream(RecoveryLockPath(RecoveryCopyPath(Folder(), 6)));
    EXPECT_TRUE(RecoveryCopiesIn(Folder()).empty());
    EXPECT_TRUE(fs::exists(RecoveryLockPath(RecoveryCopyPath(Folder(), 5))));
    EXPECT_FALSE(fs::exists(RecoveryLockPath(RecoveryCopyPath(Folder(), 6))));
}

TEST_F(RecoveryCopyTest, ADamagedCopyIsSetAsideNotLost) {
    fs::create_directories(Folder());
    const std::string Path = RecoveryCopyPath(Folder(), 99);
    for (const char* Suffix : {".damaged", ".damaged.1"}) {
        std::ofstream(Path) << "garbage";
        std::string Problem;
        EXPECT_FALSE(ReadRecoveryCopy(Path, Problem));
        EXPECT_EQ(Problem, "not a recovery copy");
        EXPECT_EQ(SetRecoveryCopyAside(Path), Path + Suffix);
        EXPECT_FALSE(fs::exists(Path));
        EXPECT_EQ(Slurp(Path + Suffix), "garbage");
    }
    std::string Problem;
    EXPECT_FALSE(ReadRecoveryCopy(Path, Problem));
    EXPECT_EQ(Problem, "the copy is gone");
}

}  // namespace
