// The machine file: files built byte by byte here (independently of the
// writer), the golden file in tests/data, damaged and hostile files, and
// saving that never destroys the file already there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/platform.h"
#include "model/machine.h"
#include "model/selection.h"
#include "model/machine_records.h"

namespace fs = std::filesystem;

namespace {

// The text is 28 characters long. In a file it stands behind a four-byte length, so the sections
// start at byte 32.
const std::string Magic = "ZEM MACHINE FILE VERSION 1.0";
const std::string LoadCaption = "machine_load_from_file_caption";
const std::string SaveCaption = "machine_save_to_file_caption";
// The three messages divide the failures. ReadError means the bytes could not be read or ran out
// inside an item, Corruption means a whole item held a value out of its range, and UnknownType
// means the magic text or a section tag was not one expected there.
const std::string ReadError = "machine_load_from_file_error_read";
const std::string Corruption = "machine_load_from_file_error_data_corruption";
const std::string UnknownType = "machine_load_from_file_error_unknow_filetype";

// Stands in for the user interface: each error is kept as a pair of caption key and message key in
// the order shown, so a test can check which messages came, how many, and that none came at all.
struct TRecordingReport : TFileReport {
    std::vector<std::pair<std::string, std::string>> Messages;
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override {
        Messages.emplace_back(CaptionKey, MessageKey);
    }
    // Drops the captions, for the tests that care only about which messages were shown and in what
    // order.
    std::vector<std::string> Keys() const {
        std::vector<std::string> K;
        for (const auto& M : Messages) K.push_back(M.second);
        return K;
    }
};

// Little-endian bytes, written out longhand.
struct TBytes {
    // The bytes built so far. Each writer appends here and returns the object itself, so a record
    // reads as one chain in the order of its fields.
    std::string S;
    // Keeps only the low eight bits, which lets the wider writers pass shifted values without
    // masking them first.
    TBytes& U8(unsigned V) {
        S.push_back(static_cast<char>(V & 0xFF));
        return *this;
    }
    TBytes& U16(unsigned V) { return U8(V).U8(V >> 8); }
    // The value becomes unsigned before it is shifted, so negative numbers give their two's
    // complement bytes: -5 is written as FB FF FF FF.
    TBytes& I32(std::int32_t V) {
        auto U = static_cast<std::uint32_t>(V);
        return U8(U).U8(U >> 8).U8(U >> 16).U8(U >> 24);
    }
    // Copies the bit pattern of the double and writes its lowest byte first, whatever the byte
    // order of the host. For 90.0 the bits are 4056800000000000 in hex, so the bytes are 00 00 00
    // 00 00 80 56 40.
    TBytes& F64(double V) {
        std::uint64_t Bits;
        std::memcpy(&Bits, &V, 8);
        for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>(Bits >> (8 * i)));
        return *this;
    }
    // A text is its length in bytes, then the bytes with no terminator. Zero bytes inside it are
    // kept, and an empty text is four zero bytes.
    TBytes& Text(const std::string& T) {
        I32(static_cast<std::int32_t>(T.size()));
        S += T;
        return *this;
    }
};

// One state as it stands in a file: three four-byte numbers and two single bytes, 14 bytes in all.
// Nothing is checked here, so a test can write an index or a kind that no saved machine would
// have.
struct TStateRec {
    std::int32_t Index, X, Y;
    unsigned Selected, Kind;
};
// One transition as it stands in a file. The fixed fields take 31 bytes, the length of Symbols
// included, and the symbols themselves come on top. Source and Target are state indices, not
// positions in this list.
struct TTransitionRec {
    std::int32_t Index, Source, Target;
    std::string Symbols;
    double Angle;
    unsigned Selected;
    std::int32_t Radius;
    unsigned ShowLabel, Kind;
};

// The start of a first-form file: the length 28, then the text, 32 bytes together.
std::string MagicText() { return TBytes().Text(Magic).S; }

// Section 1: the tag, the number of records, then the records. A negative Count writes the true
// number; any other value is written as given, even if it disagrees with the records that follow.
std::string StatesSection(const std::vector<TStateRec>& States, std::int32_t Count = -1) {
    TBytes B;
    B.U16(1).I32(Count < 0 ? static_cast<std::int32_t>(States.size()) : Count);
    for (const auto& S : States) B.I32(S.Index).I32(S.X).I32(S.Y).U8(S.Selected).U8(S.Kind);
    return B.S;
}

// Section 2. The fields must be written in exactly this order, because a record carries no field
// names and its length depends on its symbol text: a slip in one field would shift all that
// follow.
std::string TransitionsSection(const std::vector<TTransitionRec>& Transitions) {
    TBytes B;
    B.U16(2).I32(static_cast<std::int32_t>(Transitions.size()));
    for (const auto& E : Transitions)
        B.I32(E.Index).I32(E.Source).I32(E.Target).Text(E.Symbols).F64(E.Angle).U8(E.Selected)
            .I32(E.Radius).U8(E.ShowLabel).U8(E.Kind);
    return B.S;
}

// Section 4 holds the alphabet and, behind it, the angle of the arrow at the first state, which
// loads into FirstStateArrowAngle.
std::string AlphabetSection(const std::string& Alphabet, double Angle) {
    return TBytes().U16(4).Text(Alphabet).F64(Angle).S;
}

// The golden machine over {a, b, c}: four states on a square (one of each
// kind) and five transitions: symbol lines, an else line, two loops. Lines
// run along the axes so their recomputed bearings are exact.
std::vector<TStateRec> GoldenStates() {
    // The index of each state equals its kind here, so one list covers the four kind values 0 to
    // 3. Y grows downwards: state 2 at (200, 200) lies below state 1 at (200, 0).
    return {{0, 0, 0, 0, 0}, {1, 200, 0, 0, 1}, {2, 200, 200, 0, 2}, {3, 0, 200, 0, 3}};
}
// Bearings of lines are in degrees, clockwise from up: 90 is right, 180 down, 0 up. The loops have
// angles that no line between these states could give, 45.5 and 270.25, which shows that a loop's
// angle is taken from the file.
std::vector<TTransitionRec> GoldenTransitions() {
    return {
        {0, 0, 1, "a", 90.0, 0, 30, 1, 0},      // line right
        {1, 0, 3, "", 180.0, 0, 30, 0, 1},      // else line down, label hidden
        {2, 1, 1, "bc", 45.5, 0, 40, 1, 0},     // loop
        {3, 1, 2, "a", 180.0, 0, 30, 1, 0},     // line down
        {4, 0, 0, "b", 270.25, 0, 25, 1, 0},    // loop on the first state
        {5, 3, 0, "abc", 0.0, 0, 30, 1, 0},     // line up
    };
}
// The sections in the order the writer uses: 1, 2, then 4. Tests compare saved files with this
// text as a whole, so any change in field order or width shows up.
std::string GoldenBytes() {
    return MagicText() + StatesSection(GoldenStates()) + TransitionsSection(GoldenTransitions()) +
           AlphabetSection("abc", 30.0);
}

// Reads the file unchanged, zero bytes and line ends included. A file that cannot be opened reads
// as an empty string, so comparing with a non-empty text then fails.
std::string ReadBytes(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream is flushed and closed when the function returns, so
// the bytes are there for the next open.
void WriteBytes(const fs::path& Path, const std::string& Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Bytes;
}

// Gives each test a folder of its own, so that a test can list it and find any file a save left
// behind.
class MachineFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the six X characters, so it needs a string it
        // may change, and Dir can be set only after the call.
        std::string Template = (fs::temp_directory_path() / "vostrel-machine-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override {
        // The error code overloads keep a failed removal from throwing out of the teardown. The
        // permissions come first: a test may have left the folder read-only, and then its entries
        // could not be removed by an ordinary user.
        std::error_code Ec;
        fs::permissions(Dir, fs::perms::owner_all, Ec);
        fs::remove_all(Dir, Ec);
    }
    fs::path File(const std::string& Name) const { return Dir / Name; }

    // Loads Bytes from a file in the folder.
    TMachineFileLoad Load(const std::string& Bytes, TRecordingReport& Report) {
        // The name is the same for every load, so a test can afterwards give in.mch to
        // LoadMachineRecords and have both readers judge the same bytes.
        WriteBytes(File("in.mch"), Bytes);
        return LoadMachineFile(File("in.mch").string(), nullptr, Report);
    }
    // Saves to out.mch and returns the bytes found there; the save must succeed without a message.
    // The file stays in the folder, so a test that later lists the folder has to remove out.mch or
    // count it in.
    std::string Save(const TMachine& Machine, const TSelection* Selection = nullptr) {
        TRecordingReport Report;
        EXPECT_TRUE(Machine.SaveToFile(File("out.mch").string(), Report, Selection));
        EXPECT_TRUE(Report.Messages.empty());
        return ReadBytes(File("out.mch"));
    }
    // Sorted, because a folder's entries come in no fixed order. A temporary file left by a save
    // would appear in this list.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> Names;
        for (const auto& E : fs::directory_iterator(Dir)) Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    // Saves as an ordinary user: the superuser ignores permissions, so under
    // it the save runs in a child process that gives them up first (the
    // folder is handed to that user; the child cannot change anything else).
    struct TSaveOutcome {
        bool Saved = false;
        std::vector<std::string> Keys;
    };
    // Saves as a user whom permissions bind and returns what the save said. An ordinary user saves
    // directly; under the superuser a child does it and sends the result back through a pipe as
    // one digit and then one line for each message key, such as "0", newline, key.
    TSaveOutcome SaveUnprivileged(TMachine& Machine, const fs::path& Target) {
        TSaveOutcome Outcome;
        if (::geteuid() != 0) {
            TRecordingReport Report;
            Outcome.Saved = Machine.SaveToFile(Target.string(), Report);
            Outcome.Keys = Report.Keys();
            return Outcome;
        }
        const uid_t Nobody = 65534;
        // The owner bits that a test sets must apply to the child, so the entries get its user as
        // owner. lchown changes a symbolic link itself and not the file it points to. The folder
        // is not among its own entries and is handed over separately below.
        for (const auto& E : fs::recursive_directory_iterator(Dir))
            EXPECT_EQ(::lchown(E.path().c_str(), Nobody, Nobody), 0);
        EXPECT_EQ(::chown(Dir.c_str(), Nobody, Nobody), 0);
        // The child's memory is a copy, so nothing it stores in Outcome would reach the parent;
        // the pipe carries the result instead.
        int Pipe[2];
        EXPECT_EQ(::pipe(Pipe), 0);
        pid_t Child = ::fork();
        if (Child == 0) {
            ::close(Pipe[0]);
            // The order matters: after setuid the process no longer has the right to change its
            // groups or its group id, so the user id goes last. _exit leaves without running the
            // test program's own exit work a second time in the child.
            if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(3);
            TRecordingReport Report;
            std::string Answer = Machine.SaveToFile(Target.string(), Report) ? "1" : "0";
            for (const auto& Key : Report.Keys()) Answer += "\n" + Key;
            ssize_t Written = ::write(Pipe[1], Answer.data(), Answer.size());
            ::_exit(Written == static_cast<ssize_t>(Answer.size()) ? 0 : 4);
        }
        ::close(Pipe[1]);
        // The parent has closed its own writing end by now. With that end open, the read loop
        // below would never see the end of the data, even after the child is gone.
        std::string Answer;
        char Buffer[256];
        ssize_t Got;
        while ((Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0) Answer.append(Buffer, Got);
        ::close(Pipe[0]);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        // A child that could not give up its rights ends with 3, and one that could not send its
        // whole answer ends with 4. Either fails the test here, so an empty answer is not mistaken
        // for a refused save.
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "unprivileged child failed";
        Outcome.Saved = Answer.substr(0, 1) == "1";
        // Each newline starts a key that runs to the next newline or to the end. In "0\nk1\nk2"
        // the newlines are at 1 and 4, so the first key is the two characters from 2; the second
        // has no newline after it, and Pos then ends the loop.
        for (std::size_t Pos = Answer.find('\n'); Pos != std::string::npos;) {
            std::size_t Next = Answer.find('\n', Pos + 1);
            Outcome.Keys.push_back(Answer.substr(Pos + 1, Next == std::string::npos ? Next : Next - Pos - 1));
            Pos = Next;
        }
        return Outcome;
    }

    fs::path Dir;
};

// Finds a state by address, not by contents, so two states with equal fields stay distinct. The
// result is -1 if the machine does not hold it, which matches no index in the golden records.
int IndexOf(const TMachine& M, const TState* S) {
    for (std::size_t i = 0; i < M.States.size(); ++i)
        if (M.States[i].get() == S) return static_cast<int>(i);
    return -1;
}

// The same for transitions. The machine's list holds plain pointers to the objects that the
// states' own lists hold, so comparing addresses shows whether both lists speak of the same
// object.
int IndexOf(const TMachine& M, const TTransition* E) {
    for (std::size_t i = 0; i < M.Transitions.size(); ++i)
        if (M.Transitions[i] == E) return static_cast<int>(i);
    return -1;
}

// The state's own transition list as indices into the machine's list.
std::vector<int> OwnTransitions(const TMachine& M, int State) {
    // The order is kept, so the result also shows how the state's list is sorted. A transition
    // missing from the machine's list appears as -1.
    std::vector<int> R;
    for (const auto& E : M.States[State]->Transitions) R.push_back(IndexOf(M, E.get()));
    return R;
}

// Compares a loaded machine with the golden records field by field, then the lists of each state.
// The size checks are assertions because the loops after them index by those sizes; they leave
// only this function, and the calling test goes on.
void ExpectGoldenMachine(const TMachine& M) {
    const auto States = GoldenStates();
    const auto Transitions = GoldenTransitions();
    EXPECT_EQ(M.Alphabet.ToText(), "abc");
    EXPECT_EQ(M.FirstStateArrowAngle, 30.0);
    ASSERT_EQ(M.States.size(), 4u);
    // Maps the kind numbers in the file to the enumerators by position, so the test also fixes
    // which number each kind has.
    const TStateKind Kinds[] = {skNormal, skAccept, skAcceptAndEnd, skFailAndEnd};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(M.States[i]->X, States[i].X);
        EXPECT_EQ(M.States[i]->Y, States[i].Y);
        EXPECT_EQ(M.States[i]->Kind, Kinds[i]);
    }
    ASSERT_EQ(M.Transitions.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const TTransitionRec& R = Transitions[i];
        const TTransition& E = *M.Transitions[i];
        EXPECT_EQ(IndexOf(M, E.Source), R.Source) << i;
        EXPECT_EQ(IndexOf(M, E.Target), R.Target) << i;
        EXPECT_EQ(E.Symbols.ToText(), R.Symbols) << i;
        EXPECT_EQ(E.Kind, R.Kind == 1 ? ekElse : ekNormal) << i;
        EXPECT_DOUBLE_EQ(E.Angle, R.Angle) << i;
        EXPECT_EQ(E.Radius, R.Radius) << i;
        EXPECT_EQ(E.ShowLabel, R.ShowLabel != 0) << i;
    }
    // State 0 is the source of records 0, 1 and 4, and its own list must hold them in that order.
    // State 2 is the source of none.
    EXPECT_EQ(OwnTransitions(M, 0), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(OwnTransitions(M, 1), (std::vector<int>{2, 3}));
    EXPECT_TRUE(M.States[2]->Transitions.empty());
    EXPECT_EQ(OwnTransitions(M, 3), (std::vector<int>{5}));
}

TEST_F(MachineFileTest, EmptyMachineIsTheExact59Bytes) {
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    // The sum is 32 bytes of magic, 6 for each of the two empty sections, and 15 for the alphabet:
    // tag 2, length 4, one symbol and an angle of 8. That gives 59.
    std::string Expected = MagicText() + TBytes().U16(1).I32(0).U16(2).I32(0).S + AlphabetSection("a", 0.0);
    ASSERT_EQ(Expected.size(), 59u);
    EXPECT_EQ(Save(Machine), Expected);

    TRecordingReport Report;
    TMachineFileLoad Loaded = Load(Expected, Report);
    ASSERT_NE(Loaded.Machine, nullptr);
    EXPECT_TRUE(Report.Messages.empty());
    EXPECT_FALSE(Loaded.Reported);
    EXPECT_TRUE(Loaded.Machine->States.empty());
    EXPECT_TRUE(Loaded.Machine->Transitions.empty());
    EXPECT_EQ(Loaded.Machine->Alphabet.ToText(), "a");
}

TEST_F(MachineFileTest, GoldenFileMatchesTheFormatAndRoundTripsByteForByte) {
    const fs::path Golden = fs::path(VOSTREL_TEST_DATA) / "golden_machine.mch";
    // Checks the stored file against the bytes built here before anything is loaded, so a failure
    // tells whether the stored file or the reader is at odds with the format.
    ASSERT_EQ(ReadBytes(Golden), GoldenBytes()) << "tests/data/golden_machine.mch differs from the format";

    TRecordingReport Report;
    TMachineFileLoad Loaded = LoadMachineFile(Golden.string(), nullptr, Report);
    ASSERT_NE(Loaded.Machine, nullptr);
    EXPECT_TRUE(Report.Messages.empty());
    ExpectGoldenMachine(*Loaded.Machine);
    // The save goes to out.mch in the test's folder, so the stored golden file is not written to.
    EXPECT_EQ(Save(*Loaded.Machine), GoldenBytes());
}

TEST_F(MachineFileTest, SectionsAndRecordsLoadInAnyOrder) {
    auto S = GoldenStates();
    auto E = GoldenTransitions();
    std::vector<TStateRec> ShuffledStates = {S[2], S[0], S[3], S[1]};
    std::vector<TTransitionRec> ReversedTransitions(E.rbegin(), E.rend());
    const std::string Alphabet = AlphabetSection("abc", 30.0);
    // With transitions ahead of states, the reader does not yet know how many states there will
    // be, so it can check the sources and targets only once the states are in. The names give the
    // order of the section tags.
    const std::vector<std::pair<const char*, std::string>> Files = {
        {"4,1,2", MagicText() + Alphabet + StatesSection(S) + TransitionsSection(E)},
        {"2,4,1", MagicText() + TransitionsSection(E) + Alphabet + StatesSection(S)},
        {"records shuffled", MagicText() + StatesSection(ShuffledStates) + TransitionsSection(ReversedTransitions) + Alphabet},
    };
    for (const auto& [Name, Bytes] : Files) {
        SCOPED_TRACE(Name);
        TRecordingReport Report;
        TMachineFileLoad Loaded = Load(Bytes, Report);
        ASSERT_NE(Loaded.Machine, nullptr);
        EXPECT_TRUE(Report.Messages.empty());
        ExpectGoldenMachine(*Loaded.Machine);  // own lists in transition index order too
        // Whatever order came in, the writer puts the sections as 1, 2, 4 and the records by
        // index, so all three files save to the same bytes.
        EXPECT_EQ(Save(*Loaded.Machine), GoldenBytes());
    }
}

TEST_F(MachineFileTest, ReaderTakesKindsModuloAndIgnoresSelectionAndSymbolOrder) {
    // State kinds are taken modulo 4, so 6 becomes 2 and 5 becomes 1. Transition kinds are taken
    // modulo 2, so 3 becomes 1, an else line, and 2 becomes 0. The second form of the file refuses
    // such values instead.
    std::string Bytes = MagicText() + StatesSection({{0, 0, 0, 1, 6}, {1, 100, 0, 1, 5}}) +
                        TransitionsSection({{0, 0, 1, "caac", 90.0, 1, 30, 7, 3}, {1, 1, 0, "b", 270.0, 1, 30, 0, 2}}) +
                        AlphabetSection("cba", 0.0);
    TRecordingReport Report;
    TMachineFileLoad Loaded = Load(Bytes, Report);
    ASSERT_NE(Loaded.Machine, nullptr);
    TMachine& Machine = *Loaded.Machine;
    EXPECT_EQ(Machine.States[0]->Kind, skAcceptAndEnd);
    EXPECT_EQ(Machine.States[1]->Kind, skAccept);
    EXPECT_EQ(Machine.Transitions[0]->Kind, ekElse);
    EXPECT_EQ(Machine.Transitions[1]->Kind, ekNormal);
    EXPECT_TRUE(Machine.Transitions[0]->ShowLabel);  // any non-zero byte
    EXPECT_EQ(Machine.Transitions[0]->Symbols.ToText(), "ac");
    EXPECT_EQ(Machine.Alphabet.ToText(), "abc");

    // The writer puts the symbols of {c, a} as "ac" and the kinds as ordinals.
    std::string Saved = Save(Machine);
    // The saved record shows what became of each odd value: "caac" is now "ac", the selected byte
    // 0, the label byte 7 is 1 and the kind 3 is 1. The else line keeps its symbols.
    std::string ExpectedTransitions =
        TransitionsSection({{0, 0, 1, "ac", 90.0, 0, 30, 1, 1}, {1, 1, 0, "b", 270.0, 0, 30, 0, 0}});
    EXPECT_NE(Saved.find(ExpectedTransitions), std::string::npos);
    EXPECT_NE(Saved.find(StatesSection({{0, 0, 0, 0, 2}, {1, 100, 0, 0, 1}})), std::string::npos);
}

// A symbol text may repeat codes: one far longer than the 256 codes there
// are reads as its set, also across the reader's pieces of the file.
TEST_F(MachineFileTest, LongSymbolTextsReadAsTheirSet) {
    std::string Long;
    for (int i = 0; i < 100000; ++i) Long += "ba";
    // The text is 200001 bytes long, and its last byte is the only one that adds code 255. A
    // reader that stopped early would lose it, and one that took the byte as a signed number would
    // not find that code.
    Long += '\xff';
    std::string Bytes = MagicText() + StatesSection({{0, 0, 0, 0, 0}}) +
                        TransitionsSection({{0, 0, 0, Long, 10.0, 0, 30, 1, 0}, {1, 0, 0, "", 20.0, 0, 30, 1, 1}}) +
                        AlphabetSection(Long, 0.0);
    TRecordingReport Report;
    TMachineFileLoad Loaded = Load(Bytes, Report);
    ASSERT_NE(Loaded.Machine, nullptr);
    EXPECT_TRUE(Report.Messages.empty());
    EXPECT_EQ(Loaded.Machine->Transitions[0]->Symbols.ToText(), "ab\xff");
    EXPECT_TRUE(Loaded.Machine->Transitions[1]->Symbols.IsEmpty());
    // The second record follows the long text, so its angle is right only if the reader went on at
    // exactly the byte after that text.
    EXPECT_EQ(Loaded.Machine->Transitions[1]->Angle, 20.0);
    EXPECT_EQ(Loaded.Machine->Alphabet.ToText(), "ab\xff");
}

// One damaged file and what the reader must make of it. Result tells whether a machine comes back
// and Keys which messages are shown. The two are independent: a file can give a machine and a
// message, or neither. StatesAfter is 0 where no machine comes back.
struct TBadFile {
    const char* Name;
    std::string Bytes;
    bool Result;
    std::vector<std::string> Keys;
    std::size_t StatesAfter;
};

TEST_F(MachineFileTest, DamagedAndHostileFiles) {
    const std::string States = StatesSection(GoldenStates());
    const std::string Transitions = TransitionsSection(GoldenTransitions());
    const std::string Alphabet = AlphabetSection("abc", 30.0);
    const std::string Complete = MagicText() + States + Transitions + Alphabet;
    // Redirects transition 3, which normally goes from 1 to 2. With four states the valid indices
    // are 0 to 3, so -1 and 4 are the values just outside.
    auto WithTransition = [&](std::int32_t Source, std::int32_t Target) {
        auto E = GoldenTransitions();
        E[3].Source = Source;
        E[3].Target = Target;
        return MagicText() + States + TransitionsSection(E) + Alphabet;
    };
    const std::int32_t Huge = 0x7FFFFFFF;

    // Where a file ends decides the message. Between sections, with one still missing, there is no
    // machine and no message; inside an item it is ReadError. After all three sections a whole
    // unknown tag keeps the machine and reports UnknownType, but a single byte, half a tag, loses
    // the machine with ReadError.
    const std::vector<TBadFile> Cases = {
        {"ends after section 2", MagicText() + States + Transitions, false, {}, 0},
        {"magic only", MagicText(), false, {}, 0},
        {"empty file", "", false, {ReadError}, 0},
        {"other version", TBytes().Text("ZEM MACHINE FILE VERSION 1.1").S + States + Transitions + Alphabet, false,
         {UnknownType}, 0},
        {"lower case magic", TBytes().Text("zem machine file version 1.0").S + States + Transitions + Alphabet, false,
         {UnknownType}, 0},
        {"magic length 0", TBytes().I32(0).S + States + Transitions + Alphabet, false, {UnknownType}, 0},
        {"state index N", MagicText() + StatesSection({{0, 0, 0, 0, 0}, {2, 9, 9, 0, 0}}) + Transitions + Alphabet,
         false, {Corruption}, 0},
        {"state index repeated", MagicText() + StatesSection({{1, 0, 0, 0, 0}, {1, 9, 9, 0, 0}}) + Transitions + Alphabet,
         false, {Corruption}, 0},
        {"state index negative", MagicText() + StatesSection({{-1, 0, 0, 0, 0}}) + Transitions + Alphabet, false,
         {Corruption}, 0},
        {"transition index N", MagicText() + States + TransitionsSection({{1, 0, 0, "a", 0, 0, 30, 1, 0}}) + Alphabet,
         false, {Corruption}, 0},
        {"empty alphabet", MagicText() + States + Transitions + AlphabetSection("", 0.0), false, {Corruption}, 0},
        {"alphabet length -5", MagicText() + States + Transitions + TBytes().U16(4).I32(-5).F64(0).S, false,
         {Corruption}, 0},
        {"unknown tag after all sections", Complete + TBytes().U16(7).S, true, {UnknownType}, 4},
        {"fourth section", Complete + States, true, {UnknownType}, 4},
        {"tag 3", MagicText() + States + TBytes().U16(3).S + Transitions + Alphabet, false, {UnknownType}, 0},
        {"repeated section before the last", MagicText() + States + States + Transitions + Alphabet, false,
         {UnknownType}, 0},
        {"one extra byte", Complete + "\x04", false, {ReadError}, 0},
        {"cut in a state record", Complete.substr(0, MagicText().size() + 6 + 20), false, {ReadError}, 0},
        {"cut in a transition record", MagicText() + States + Transitions.substr(0, Transitions.size() - 5), false,
         {ReadError}, 0},
        {"cut in the angle", Complete.substr(0, Complete.size() - 3), false, {ReadError}, 0},
        {"hostile state count", MagicText() + TBytes().U16(1).I32(Huge).S, false, {ReadError}, 0},
        {"hostile transition count", MagicText() + TBytes().U16(2).I32(Huge).I32(0).S, false, {ReadError}, 0},
        {"hostile magic length", TBytes().I32(Huge).S + "ZEM", false, {ReadError}, 0},
        {"hostile symbol length",
         MagicText() + TBytes().U16(2).I32(1).I32(0).I32(0).I32(0).I32(Huge).S + std::string(40, 'z'),
         false, {ReadError}, 0},
        {"hostile alphabet length", MagicText() + States + Transitions + TBytes().U16(4).I32(Huge).S, false,
         {ReadError}, 0},
        {"transition source -1", WithTransition(-1, 2), false, {Corruption}, 0},
        {"transition target -1", WithTransition(1, -1), false, {Corruption}, 0},
        {"transition target N", WithTransition(1, 4), false, {Corruption}, 0},
        {"transitions but no states", MagicText() + StatesSection({}) + Transitions + Alphabet, false, {Corruption}, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRecordingReport Report;
        TMachineFileLoad Loaded = Load(C.Bytes, Report);
        EXPECT_EQ(Loaded.Machine != nullptr, C.Result);
        EXPECT_EQ(Report.Keys(), C.Keys);
        // Reported must agree with the messages shown. It lets a caller tell a file that failed
        // silently, such as one with the magic only, from one the user has already been told
        // about.
        EXPECT_EQ(Loaded.Reported, !C.Keys.empty());
        for (const auto& M : Report.Messages) EXPECT_EQ(M.first, LoadCaption);
        // Reading only the records judges the file the same way.
        TRecordingReport RecordsReport;
        TMachineRecordsLoad Records = LoadMachineRecords(File("in.mch").string(), RecordsReport);
        EXPECT_EQ(Records.Records != nullptr, C.Result);
        EXPECT_EQ(RecordsReport.Messages, Report.Messages);
        EXPECT_EQ(Records.Reported, Loaded.Reported);
        // The checks below need a machine. Each file in this table that gives one holds the golden
        // states and transitions.
        if (!Loaded.Machine) continue;
        EXPECT_EQ(Records.Records->StateCount(), static_cast<std::int32_t>(C.StatesAfter));
        EXPECT_EQ(Loaded.Machine->States.size(), C.StatesAfter);
        EXPECT_EQ(Loaded.Machine->Transitions.size(), C.StatesAfter ? 6u : 0u);
    }
}

TEST_F(MachineFileTest, MissingOrUnopenableFileIsReported) {
    TRecordingReport Report;
    EXPECT_EQ(LoadMachineFile(File("nothing.mch").string(), nullptr, Report).Machine, nullptr);
    EXPECT_EQ(Report.Keys(), std::vector<std::string>{"machine_load_from_file_error_not_exists"});

    TRecordingReport FolderReport;
    // The folder does exist, so the message is about reading and not about a missing file.
    EXPECT_EQ(LoadMachineFile(Dir.string(), nullptr, FolderReport).Machine, nullptr);
    EXPECT_EQ(FolderReport.Keys(), std::vector<std::string>{ReadError});
}

// A file is judged by its first bytes: a foreign header or a damaged first
// record ends the read at once, whatever follows. The files are sparse and
// far larger than memory, so a reader that took the whole file first could
// not even hold them, nor one that sized its tables by the counts alone.
TEST_F(MachineFileTest, HugeFilesAreJudgedByTheirFirstBytes) {
    // 2^40 bytes. Growing a file with resize_file adds zeros that a file system with sparse files
    // does not store.
    constexpr std::uintmax_t Size = std::uintmax_t{1} << 40;
    const std::int32_t Huge = 0x7FFFFFFF;
    // Each length fits within the file, so these are unknown types and not read errors. The zeros
    // give a magic length of 0; the bytes 50 4B 03 04 of the foreign header read as the length
    // 67324752.
    const std::vector<std::pair<const char*, std::string>> Heads = {
        {"zeros", ""},
        {"foreign header", "PK\x03\x04 not a machine"},
        {"magic length within the file", TBytes().I32(Huge - 16).S},
        {"other version", TBytes().Text("ZEM MACHINE FILE VERSION 2.0").S},
    };
    for (const auto& [Name, Head] : Heads) {
        SCOPED_TRACE(Name);
        WriteBytes(File("huge.mch"), Head);
        fs::resize_file(File("huge.mch"), Size);
        TRecordingReport Report;
        EXPECT_EQ(LoadMachineFile(File("huge.mch").string(), nullptr, Report).Machine, nullptr);
        EXPECT_EQ(Report.Keys(), std::vector<std::string>{UnknownType});
    }

    // Counts the file's length allows, records of zeros: the second record
    // repeats index 0.
    const std::vector<std::pair<const char*, std::string>> Sections = {
        {"states", TBytes().U16(1).I32(Huge).S},
        {"transitions", TBytes().U16(2).I32(Huge).S},
    };
    for (const auto& [Name, Section] : Sections) {
        SCOPED_TRACE(Name);
        WriteBytes(File("huge.mch"), MagicText() + Section);
        fs::resize_file(File("huge.mch"), Size);
        TRecordingReport Report;
        EXPECT_EQ(LoadMachineFile(File("huge.mch").string(), nullptr, Report).Machine, nullptr);
        EXPECT_EQ(Report.Keys(), std::vector<std::string>{Corruption});
    }
}

// A machine built through the editing operations, with what the golden file
// leaves out: a non-axis line, symbol codes 0 and 255, negative positions.
TEST_F(MachineFileTest, RichMachineRoundTripsByteForByte) {
    TSymbolSet Alphabet = TSymbolSet::FromText("01ab") | TSymbolSet::Range(0, 0) | TSymbolSet::Range(255, 255);
    TMachine Machine(Alphabet, nullptr);
    Machine.FirstStateArrowAngle = 123.456;
    const int Positions[][2] = {{-300, -120}, {170, 35}, {-40, 410}, {500, 500}, {1000, -7}};
    for (const auto& P : Positions) Machine.AddState(P[0], P[1], false);
    ASSERT_EQ(Machine.States.size(), 5u);
    for (int i = 0; i < 5; ++i) Machine.States[i]->Kind = static_cast<TStateKind>(i % 4);
    // Adds a transition both to the list of its source state and, as the same object, to the
    // machine's list, whose order gives the index in the file. The pointer comes back so that a
    // call can go on to change the label or the angle.
    auto Join = [&](int From, int To, const std::string& Symbols, bool IsElse) {
        TTransition* E = Machine.States[From]->AddTransition(Machine.States[To].get());
        E->Symbols = TSymbolSet::FromText(Symbols);
        E->Kind = IsElse ? ekElse : ekNormal;
        Machine.Transitions.push_back(E);
        return E;
    };
    // The length is given because a plain C string would end at the zero and leave out symbol code
    // 0.
    Join(0, 1, std::string("a\0", 2), false);
    // The literal is split because b is also a hex digit: written as one, the escape would run on
    // into it and no longer mean code 255 followed by b.
    Join(1, 2, "\xff" "b", false)->ShowLabel = false;
    Join(2, 2, "01", false)->Angle = 200.5;
    Machine.Transitions.back()->Radius = 55;
    Join(0, 3, "", true);
    Join(4, 0, "b1", false);
    Join(3, 3, "", true)->Angle = -12.75;
    // The selection is written as 1 and not read back.
    TSelection Selection;
    Selection.State = Machine.States[2].get();
    Selection.Transition = Machine.Transitions[1];

    std::string First = Save(Machine, &Selection);
    // Without the selection the two selected bytes are 0, so the files must differ. This shows
    // that the selection really reached the first one.
    EXPECT_NE(Save(Machine), First);
    TRecordingReport Report;
    TMachineFileLoad Result = Load(First, Report);
    ASSERT_NE(Result.Machine, nullptr);
    TMachine& Loaded = *Result.Machine;
    EXPECT_TRUE(Report.Messages.empty());
    // Loading drops the selection, and a selection points at objects of one machine. To get the
    // same bytes, the state and the transition at the same places in the loaded machine have to be
    // selected again.
    TSelection Again;
    Again.State = Loaded.States[2].get();
    Again.Transition = Loaded.Transitions[1];
    EXPECT_EQ(Save(Loaded, &Again), First);
    EXPECT_DOUBLE_EQ(Loaded.Transitions[0]->Angle, Machine.Transitions[0]->Angle);  // line bearing recomputed
    EXPECT_EQ(Loaded.Transitions[2]->Angle, 200.5);                             // loop keeps its angle
}

// ---------------------------------------------------------------- the second form

namespace {

const std::string ExtendedMagic = "ZEM MACHINE FILE VERSION 2.0";

std::string ExtendedMagicText() { return TBytes().Text(ExtendedMagic).S; }
// Section 5 is a single byte: 1 for a nondeterministic machine, 0 for a deterministic one. Other
// values can be written to test that they are refused.
std::string KindSection(unsigned Nondeterministic) { return TBytes().U16(5).U8(Nondeterministic).S; }
// Section 6 lists only the states that have a name, each as a state index and a text. An empty
// list still writes the tag and a count of 0.
std::string NamesSection(const std::vector<std::pair<std::int32_t, std::string>>& Names) {
    TBytes B;
    B.U16(6).I32(static_cast<std::int32_t>(Names.size()));
    for (const auto& [State, Name] : Names) B.I32(State).Text(Name);
    return B.S;
}

// q0 -a-> q1, q0 -ab-> q0, q1 -ε-> q0 (label hidden), q1 accepting; q1 named.
std::vector<TStateRec> NfaStates() { return {{0, 0, 0, 0, 0}, {1, 200, 0, 0, 1}}; }
// Kind 2, which the second form adds, is a transition that reads nothing, so its symbols are
// empty. Its label byte is 0, while those of the other two are 1.
std::vector<TTransitionRec> NfaTransitions() {
    return {
        {0, 0, 1, "a", 90.0, 0, 30, 1, 0},
        {1, 0, 0, "ab", 10.0, 0, 35, 1, 0},
        {2, 1, 0, "", 270.0, 0, 30, 0, 2},
    };
}

}  // namespace

TEST_F(MachineFileTest, SecondFormIsWrittenByteForByteAsDocumented) {
    // The section order is 1, 2, 4, 5, 6. The name has six bytes: its last letter takes two in
    // UTF-8, and the length counts bytes, not letters.
    const std::string Expected = ExtendedMagicText() + StatesSection(NfaStates()) +
                                 TransitionsSection(NfaTransitions()) + AlphabetSection("ab", 15.0) + KindSection(1) +
                                 NamesSection({{1, "end \xc3\xa9"}});
    TRecordingReport Report;
    TMachineFileLoad Loaded = Load(Expected, Report);
    ASSERT_NE(Loaded.Machine, nullptr);
    EXPECT_TRUE(Report.Messages.empty());
    const TMachine& M = *Loaded.Machine;
    EXPECT_TRUE(M.Nondeterministic);
    // State 1 has no step for a or b, yet the nondeterministic machine counts as complete.
    EXPECT_TRUE(M.IsComplete());
    EXPECT_EQ(M.States[0]->Name, "");
    EXPECT_EQ(M.States[1]->Name, "end \xc3\xa9");
    EXPECT_EQ(M.Transitions[2]->Kind, ekEpsilon);
    EXPECT_FALSE(M.Transitions[2]->ShowLabel);
    EXPECT_EQ(M.Transitions[1]->Radius, 35);
    EXPECT_TRUE(M.TestSentence("aa"));    // q0 -a-> q1 -ε-> q0 -a-> q1
    // After a the machine may be in q1 or q0. On b only q0 has a step, back to itself, so it ends
    // in q0 alone, which does not accept.
    EXPECT_FALSE(M.TestSentence("ab"));
    EXPECT_EQ(Save(M), Expected);

    // The records carry the same.
    TRecordingReport RecordsReport;
    const auto Records = LoadMachineRecords(File("in.mch").string(), RecordsReport).Records;
    ASSERT_NE(Records, nullptr);
    EXPECT_TRUE(Records->IsNondeterministic());
    EXPECT_EQ(Records->Name(1), "end \xc3\xa9");
    EXPECT_EQ(Records->Name(0), "");
    EXPECT_EQ(Records->Step(2).Kind, ekEpsilon);
    EXPECT_EQ(MachineOfRecords(*Records, nullptr)->States[1]->Name, "end \xc3\xa9");

    // The first form's magic has the same length, so a reader of that form
    // judges the file by its bytes and finds an unknown file type.
    EXPECT_EQ(ExtendedMagic.size(), Magic.size());
}

TEST_F(MachineFileTest, OnlyNondeterministicOrNamedMachinesTakeTheSecondForm) {
    const std::string Golden = GoldenBytes();
    TRecordingReport Report;
    TMachineFileLoad Loaded = Load(Golden, Report);
    ASSERT_NE(Loaded.Machine, nullptr);
    EXPECT_EQ(Save(*Loaded.Machine), Golden);

    // A name alone: the second form, deterministic, and back without it the first.
    Loaded.Machine->States[2]->Name = "sink";
    const std::string Named = Save(*Loaded.Machine);
    EXPECT_EQ(Named.substr(4, 28), ExtendedMagic);
    // The name changes nothing in sections 1, 2 and 4: behind the new magic the golden bytes
    // follow unchanged, and sections 5 and 6 are added at the end. The form is chosen anew at each
    // save, so clearing the name brings the first form back.
    EXPECT_EQ(Named, ExtendedMagicText() + Golden.substr(MagicText().size()) + KindSection(0) +
                         NamesSection({{2, "sink"}}));
    TMachineFileLoad Again = Load(Named, Report);
    ASSERT_NE(Again.Machine, nullptr);
    EXPECT_FALSE(Again.Machine->Nondeterministic);
    EXPECT_EQ(Again.Machine->States[2]->Name, "sink");
    ExpectGoldenMachine(*Again.Machine);
    Again.Machine->States[2]->Name.clear();
    EXPECT_EQ(Save(*Again.Machine), Golden);

    // Nondeterministic without names: the second form with an empty names section.
    Again.Machine->Nondeterministic = true;
    EXPECT_EQ(Save(*Again.Machine), ExtendedMagicText() + Golden.substr(MagicText().size()) + KindSection(1) +
                                        NamesSection({}));
    EXPECT_TRUE(Report.Messages.empty());
}

TEST_F(MachineFileTest, SecondFormDamagedAndHostileFiles) {
    const std::string Head = ExtendedMagicText() + StatesSection(NfaStates());
    const std::string Transitions = TransitionsSection(NfaTransitions());
    const std::string Alphabet = AlphabetSection("ab", 0.0);
    const std::string Whole = Head + Transitions + Alphabet + KindSection(1) + NamesSection({{1, "x"}});
    // Changes transition 2, the one that reads nothing, in a file that otherwise says it is
    // nondeterministic. The kind or the symbols are then the only reason to refuse it.
    auto WithTransitionKind = [&](unsigned Kind, const std::string& Symbols) {
        auto E = NfaTransitions();
        E[2].Kind = Kind;
        E[2].Symbols = Symbols;
        return Head + TransitionsSection(E) + Alphabet + KindSection(1);
    };
    const std::int32_t Huge = 0x7FFFFFFF;
    // The second form is strict where the first takes values modulo: state kind 4 and transition
    // kind 3 are corrupt. A missing kind section means deterministic. A name of 4097 bytes is over
    // the limit, while a length of 4000 passes it and fails only because the file ends after two
    // bytes.
    const std::vector<TBadFile> Cases = {
        {"whole", Whole, true, {}, 2},
        {"sections in another order",
         ExtendedMagicText() + NamesSection({{0, "y"}}) + KindSection(1) + Alphabet + Transitions +
                 StatesSection(NfaStates()),
         true, {}, 2},
        {"no kind section: deterministic, so reading nothing is corrupt", Head + Transitions + Alphabet, false,
         {Corruption}, 0},
        {"kind 2", Head + Transitions + Alphabet + KindSection(2), false, {Corruption}, 0},
        {"reading nothing with symbols", WithTransitionKind(2, "a"), false, {Corruption}, 0},
        {"transition kind 3", WithTransitionKind(3, ""), false, {Corruption}, 0},
        {"state kind 4",
         ExtendedMagicText() + StatesSection({{0, 0, 0, 0, 4}, {1, 200, 0, 0, 1}}) + Transitions + Alphabet +
             KindSection(1),
         false, {Corruption}, 0},
        {"name of a state not in the file", Head + Transitions + Alphabet + KindSection(1) + NamesSection({{2, "x"}}),
         false, {Corruption}, 0},
        {"a state named twice", Head + Transitions + Alphabet + KindSection(1) + NamesSection({{1, "x"}, {1, "y"}}),
         false, {Corruption}, 0},
        {"empty name", Head + Transitions + Alphabet + KindSection(1) + NamesSection({{1, ""}}), false,
         {Corruption}, 0},
        {"name too long", Head + Transitions + Alphabet + KindSection(1) + NamesSection({{1, std::string(4097, 'n')}}),
         false, {Corruption}, 0},
        {"hostile name count", Head + Transitions + Alphabet + TBytes().U16(6).I32(Huge).S, false, {ReadError}, 0},
        {"hostile name length", Head + Transitions + Alphabet + TBytes().U16(6).I32(1).I32(0).I32(4000).S + "ab",
         false, {ReadError}, 0},
        {"cut in a name", Whole.substr(0, Whole.size() - 1), false, {ReadError}, 0},
        {"kind section twice", Whole + KindSection(1), true, {UnknownType}, 2},
        {"the first form knows no kind section",
         MagicText() + StatesSection(NfaStates()) + TransitionsSection({NfaTransitions()[0]}) + Alphabet +
             KindSection(1),
         true, {UnknownType}, 2},
        {"the first form takes kind 2 as a symbol transition",
         MagicText() + StatesSection(NfaStates()) + TransitionsSection({{0, 0, 1, "a", 0, 0, 30, 1, 2}}) + Alphabet,
         true, {}, 2},
        {"version 3", TBytes().Text("ZEM MACHINE FILE VERSION 3.0").S + StatesSection(NfaStates()) + Transitions +
                          Alphabet,
         false, {UnknownType}, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TRecordingReport Report;
        TMachineFileLoad Loaded = Load(C.Bytes, Report);
        EXPECT_EQ(Loaded.Machine != nullptr, C.Result);
        EXPECT_EQ(Report.Keys(), C.Keys);
        TRecordingReport RecordsReport;
        TMachineRecordsLoad Records = LoadMachineRecords(File("in.mch").string(), RecordsReport);
        EXPECT_EQ(Records.Records != nullptr, C.Result);
        // Both readers must show the same messages under the same captions, so code that reads
        // only the records does not judge a file differently.
        EXPECT_EQ(RecordsReport.Messages, Report.Messages);
        if (Loaded.Machine) EXPECT_EQ(Loaded.Machine->States.size(), C.StatesAfter);
    }
}

// ---------------------------------------------------------------- saving safely

TEST_F(MachineFileTest, SaveReplacesAnExistingFileKeepingItsPermissions) {
    const fs::path Target = File("machine.mch");
    WriteBytes(Target, std::string(5000, 'x'));  // longer than the new contents
    // The group may read and others may not. A save that puts a new file in the old one's place
    // has to carry this mode over, and the check below compares it.
    fs::permissions(Target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(Target, File("link.mch"));

    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    TRecordingReport Report;
    // The save goes through the link, so the file behind it must change while the link stays a
    // link. Replacing the name link.mch itself would leave machine.mch with its 5000 old bytes.
    ASSERT_TRUE(Machine.SaveToFile(File("link.mch").string(), Report));
    EXPECT_TRUE(Report.Messages.empty());
    EXPECT_EQ(ReadBytes(Target).size(), 59u);
    EXPECT_TRUE(fs::is_symlink(File("link.mch")));  // the link still points at the file
    EXPECT_EQ(fs::status(Target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"link.mch", "machine.mch"}));
}

TEST_F(MachineFileTest, SaveIntoAMissingFolderReportsUnwritable) {
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    TRecordingReport Report;
    EXPECT_FALSE(Machine.SaveToFile(File("no-such-folder/m.mch").string(), Report));
    ASSERT_EQ(Report.Messages.size(), 1u);
    EXPECT_EQ(Report.Messages[0].first, SaveCaption);
    EXPECT_EQ(Report.Messages[0].second, "machine_save_to_file_error_unwritable");
    // The save must not create the missing folder either.
    EXPECT_TRUE(FolderEntries().empty());
}

// A folder that takes no new file: a file there that may be written is
// written in place; a new one cannot be made.
TEST_F(MachineFileTest, SaveIntoAReadOnlyFolderWritesAWritableFileInPlace) {
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    // Taken while the folder still accepts new files, since Save makes out.mch. That file is
    // removed again so that the final listing shows only the target.
    const std::string Expected = Save(Machine);
    fs::remove(File("out.mch"));
    const fs::path Target = File("machine.mch");
    WriteBytes(Target, std::string(5000, 'x'));  // longer than the new contents
    // Read and execute let a user list and enter the folder, but creating, renaming or removing an
    // entry needs write permission on it. The file's own mode still allows writing.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);

    TSaveOutcome Outcome = SaveUnprivileged(Machine, Target);
    EXPECT_TRUE(Outcome.Saved);
    EXPECT_TRUE(Outcome.Keys.empty());
    EXPECT_EQ(ReadBytes(Target), Expected);

    Outcome = SaveUnprivileged(Machine, File("new.mch"));
    EXPECT_FALSE(Outcome.Saved);
    EXPECT_EQ(Outcome.Keys, std::vector<std::string>{"machine_save_to_file_error_unwritable"});
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"machine.mch"});
}

// The temporary file's name does not grow with the target's: a name just
// short of the longest a folder takes still saves.
TEST_F(MachineFileTest, SaveUnderTheLongestNamesStillWorks) {
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    const std::string Expected = Save(Machine);
    // With the four characters of the extension the names have 250 and 255 bytes; 255 is the usual
    // limit for one name. A temporary name made by adding a suffix to the target's would not fit.
    for (std::size_t Length : {246, 251}) {
        const fs::path Target = File(std::string(Length, 'm') + ".mch");
        TRecordingReport Report;
        EXPECT_TRUE(Machine.SaveToFile(Target.string(), Report)) << Length;
        EXPECT_TRUE(Report.Messages.empty());
        EXPECT_EQ(ReadBytes(Target), Expected);
        // The first save made a new file, and this one has to replace it, so the long name is
        // tried on both paths.
        ASSERT_TRUE(Machine.SaveToFile(Target.string(), Report)) << "over the file just saved";
        fs::remove(Target);
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"out.mch"});
}

// Makes every new file fail while it lives, as in a folder that takes none.
struct TNoNewFiles {
    TNoNewFiles() {
        Platform::SetNewFileHook([](const std::string&) { return false; });
    }
    // The hook would otherwise stay set for the tests that follow. The destructor removes it even
    // when an assertion leaves the test early.
    ~TNoNewFiles() { Platform::SetNewFileHook(nullptr); }
};

// Where no temporary file can be made, a file that may be written is
// written in place; its old bytes come back when that write fails half way
// (the file size limit stands in for a full disk).
TEST_F(MachineFileTest, SaveWhereNoNewFileCanBeMadeWritesInPlace) {
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    const std::string Small = Save(Machine);
    // Each state record has 14 bytes, so the states alone take 700, more than the 300 bytes
    // allowed further down. Small, without states, is 60 bytes and fits that limit, so the old
    // contents can be put back while it still applies.
    for (int i = 0; i < 50; ++i) Machine.AddState(i * 200, 0, false);
    const std::string Large = Save(Machine);
    fs::remove(File("out.mch"));
    const fs::path Target = File("machine.mch");
    const std::string Old(1000, 'o');
    const auto Permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    TNoNewFiles Refusal;

    TRecordingReport Report;
    WriteBytes(Target, Old);
    fs::permissions(Target, Permissions);
    EXPECT_TRUE(Machine.SaveToFile(Target.string(), Report));
    EXPECT_TRUE(Report.Messages.empty());
    EXPECT_EQ(ReadBytes(Target), Large);
    EXPECT_EQ(fs::status(Target).permissions() & fs::perms::all, Permissions);

    TMachine Empty(TSymbolSet::FromText("ab"), nullptr);
    // The file must also shrink to the new length, or the end of the earlier contents would remain
    // behind the new ones.
    EXPECT_TRUE(Empty.SaveToFile(Target.string(), Report));  // shorter than what was there
    EXPECT_EQ(ReadBytes(Target), Small);

    rlimit Unlimited{};
    ::getrlimit(RLIMIT_FSIZE, &Unlimited);
    // By default a write beyond the size limit ends the process with SIGXFSZ. With the signal
    // ignored, the write fails with an error that the save can report.
    auto OldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit = Unlimited;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // again without special rights.
    Limit.rlim_cur = 300;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Limit), 0);
    // The result is kept and checked later, so the old limit and signal handler are back before a
    // failing check could print or leave the test.
    const bool Saved = Machine.SaveToFile(Target.string(), Report);
    ::setrlimit(RLIMIT_FSIZE, &Unlimited);
    ::signal(SIGXFSZ, OldHandler);
    EXPECT_FALSE(Saved);
    // The same report served the two saves before, so the single key also shows that they added no
    // message.
    EXPECT_EQ(Report.Keys(), std::vector<std::string>{"machine_save_to_file_error_write"});
    EXPECT_EQ(ReadBytes(Target), Small);

    TRecordingReport NewReport;
    // There is no file at this name to write in place, and the hook refuses to make one, so
    // nothing is left to try.
    EXPECT_FALSE(Machine.SaveToFile(File("new.mch").string(), NewReport));
    EXPECT_EQ(NewReport.Keys(), std::vector<std::string>{"machine_save_to_file_error_unwritable"});
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"machine.mch"});
}

// A write that fails half way (the file size limit stands in for a full
// disk) leaves the old file as it was and no temporary file behind.
TEST_F(MachineFileTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path Target = File("machine.mch");
    WriteBytes(Target, "old contents");
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    for (int i = 0; i < 50; ++i) Machine.AddState(i * 200, 0, false);

    rlimit Old{};
    ::getrlimit(RLIMIT_FSIZE, &Old);
    auto OldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    // The 50 states alone need 700 bytes, so the write stops well before the end. New files can be
    // made in this test, so the old file can stay untouched until the new one is complete.
    Small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
    TRecordingReport Report;
    bool Saved = Machine.SaveToFile(Target.string(), Report);
    ::setrlimit(RLIMIT_FSIZE, &Old);
    ::signal(SIGXFSZ, OldHandler);

    EXPECT_FALSE(Saved);
    EXPECT_EQ(Report.Keys(), std::vector<std::string>{"machine_save_to_file_error_write"});
    EXPECT_EQ(ReadBytes(Target), "old contents");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"machine.mch"});
}

TEST_F(MachineFileTest, SaveOntoAFolderOrAReadOnlyFileIsRefused) {
    fs::create_directory(File("folder.mch"));
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    TRecordingReport Report;
    // A folder at the target's name must be refused and stay as it is, with the same message as a
    // file that may not be written.
    EXPECT_FALSE(Machine.SaveToFile(File("folder.mch").string(), Report));
    EXPECT_EQ(Report.Keys(), std::vector<std::string>{"machine_save_to_file_error_unwritable"});
    EXPECT_TRUE(fs::is_directory(File("folder.mch")));

    const fs::path Target = File("locked.mch");
    WriteBytes(Target, "old contents");
    // The folder itself stays writable, so a new file could be put in this one's place. The save
    // must therefore go by the permissions of the file and refuse, although replacing it would be
    // possible.
    fs::permissions(Target, fs::perms::owner_read);
    TSaveOutcome Outcome = SaveUnprivileged(Machine, Target);
    EXPECT_FALSE(Outcome.Saved);
    EXPECT_EQ(Outcome.Keys, std::vector<std::string>{"machine_save_to_file_error_unwritable"});
    EXPECT_EQ(ReadBytes(Target), "old contents");
}

}  // namespace
