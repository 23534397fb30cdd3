// A machine file read as records must run, compare and minimise exactly as
// the machine loaded from the same file: the same run table, completeness
// and comparison, and the minimal machine's file byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/equivalence.h"
#include "model/machine_records.h"
#include "model/minimization.h"
#include "model/run_table.h"
#include "tests/model/random_machines.h"

namespace fs = std::filesystem;

namespace {

// Swallows the messages but counts them, so a test can demand that a load raised none.
struct TSilentReport : TFileReport {
    int Messages = 0;
    void ShowError(const std::string&, const std::string&) override { ++Messages; }
};

// The process id in the directory name keeps test processes running side by side from overwriting
// each other's files.
class MachineRecords : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("vostrel-records-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Save(TMachine& Machine, const std::string& Name) {
        TSilentReport Report;
        const std::string Path = (Dir / Name).string();
        EXPECT_TRUE(Machine.SaveToFile(Path, Report));
        return Path;
    }
    // Binary mode keeps line ends as stored; a file that cannot be opened gives an empty string.
    static std::string Bytes(const std::string& Path) {
        std::ifstream In(Path, std::ios::binary);
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }
    fs::path Dir;
};

// A random machine with what files may hold beyond what the editor makes:
// loops with their own rotation, radius and hidden labels, a second else
// transition, transitions listed out of their states' order.
std::unique_ptr<TMachine> OddMachine(std::mt19937& Rng, const TRandomShape& Shape) {
    auto Machine = RandomMachine(Rng, Shape);
    // About one state in five gets the extra else. PutElse touches only the transition lists, so
    // the loop over the states stays valid.
    for (auto& S : Machine->States)
        if (Rng() % 5 == 0) PutElse(*Machine, S.get(), Machine->States[Rng() % Machine->States.size()].get());
    for (TTransition* E : Machine->Transitions) {
        E->ShowLabel = Rng() % 4 != 0;
        if (E->IsLoop()) {
            // The quarter makes each angle fractional yet exact in binary, from 0.25 to 359.25.
            E->Angle = static_cast<double>(Rng() % 360) + 0.25;
            E->Radius = 20 + static_cast<std::int32_t>(Rng() % 40);
        }
    }
    // Shuffles only the machine's list of plain pointers; each state's own list keeps its order,
    // so the two may now disagree.
    std::shuffle(Machine->Transitions.begin(), Machine->Transitions.end(), Rng);
    return Machine;
}

TEST_F(MachineRecords, RunCompareAndMinimiseAsTheLoadedMachine) {
    std::mt19937 Rng(20261216);
    // Round % 4 picks the shape: 160 rounds give each shape 40 machines, and neighbouring rounds
    // never share one.
    const std::vector<TRandomShape> Shapes = {
        {6, "ab", true, true, false, false},
        {9, "abc", true, true, true, false},
        {7, "ab01", true, true, true, true},
        {12, "xy", false, false, false, false},
    };
    // The machine of the round before, as objects and as records; the two must be replaced
    // together.
    std::unique_ptr<TMachine> Previous;
    std::unique_ptr<TMachineRecords> PreviousRecords;
    for (int Round = 0; Round < 160; ++Round) {
        SCOPED_TRACE(Round);
        auto Original = OddMachine(Rng, Shapes[Round % Shapes.size()]);
        const std::string Path = Save(*Original, "machine.mch");
        TSilentReport Report;
        auto Machine = LoadMachineFile(Path, nullptr, Report).Machine;
        auto Records = LoadMachineRecords(Path, Report).Records;
        ASSERT_TRUE(Machine && Records);
        ASSERT_EQ(Report.Messages, 0);

        // Columns beyond the alphabet: a foreign code and a repeated one.
        const std::string Symbols = Machine->Alphabet.ToText() + "z" + Machine->Alphabet.ToText().substr(0, 1);
        // An alphabet of a and b gives the columns "abza": column 2 is foreign to the machine, and
        // column 3 must repeat column 0.
        const TRunTable FromObjects(*Machine, Symbols, true), FromRecords(*Records, Symbols, true);
        EXPECT_EQ(FromRecords.Targets(), FromObjects.Targets());
        EXPECT_EQ(FromRecords.AcceptingFlags(), FromObjects.AcceptingFlags());
        for (int s = 0; s < FromObjects.StateCount(); ++s)
            for (int j = 0; j < FromObjects.SymbolCount(); ++j)
                ASSERT_EQ(FromRecords.Transition(s, j), FromObjects.Transition(s, j)) << s << " " << j;
        EXPECT_EQ(Records->IsComplete(), Machine->IsComplete());

        // One side makes the file's bytes straight from the records, the other builds a machine
        // and saves it. Equal bytes therefore also require the same order of states and
        // transitions.
        const TMinimalFile Minimal = MinimizeRecords(*Records);
        auto MinimalMachine = MinimizeMachine(*Machine);
        EXPECT_EQ(Minimal.StateCount, static_cast<std::int32_t>(MinimalMachine->States.size()));
        EXPECT_EQ(Minimal.Bytes, Bytes(Save(*MinimalMachine, "minimal.mch")));

        // Round 0 has no predecessor. Comparing the counterexamples too means both searches must
        // settle on the same sentence, not merely on the same verdict.
        if (Previous) {
            const TLanguageComparison A = CompareLanguages(*Records, *PreviousRecords);
            const TLanguageComparison B = CompareLanguages(*Machine, *Previous);
            EXPECT_EQ(A.Equivalent, B.Equivalent);
            EXPECT_EQ(A.Counterexample, B.Counterexample);
            EXPECT_EQ(A.AcceptedByFirst, B.AcceptedByFirst);
        }
        // These moves leave Machine and Records null, so they have to come last in the round.
        Previous = std::move(Machine);
        PreviousRecords = std::move(Records);
    }
}

TEST_F(MachineRecords, AMinimalFileLoadsAsTheMinimalMachine) {
    // The writer numbers records itself; the reader must take what it wrote.
    std::mt19937 Rng(7);
    auto Original = OddMachine(Rng, {10, "abc", true, true, false, false});
    const std::string Path = Save(*Original, "machine.mch");
    TSilentReport Report;
    auto Records = LoadMachineRecords(Path, Report).Records;
    ASSERT_TRUE(Records);
    const TMinimalFile Minimal = MinimizeRecords(*Records);
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the next line loads it.
    std::ofstream((Dir / "minimal.mch").string(), std::ios::binary) << Minimal.Bytes;
    auto Loaded = LoadMachineFile((Dir / "minimal.mch").string(), nullptr, Report).Machine;
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(Report.Messages, 0);
    EXPECT_EQ(static_cast<std::int32_t>(Loaded->States.size()), Minimal.StateCount);
    // Original is the machine in memory, so a loss in the first save or in reading the records
    // would show here as well.
    EXPECT_TRUE(CompareLanguages(*Loaded, *Original).Equivalent);
    EXPECT_EQ(Bytes(Save(*Loaded, "again.mch")), Minimal.Bytes);
}

}  // namespace
