// "vostrel-cli layout" as a separate process: the same machine with new
// positions and angles, the rules kept, and bad input refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/model/random_machines.h"

namespace {

// Runs layout as a child process on machines saved to the test folder, then loads the result and
// compares it with the machine still in memory. Save and Load carry machines across the file
// boundary, and Structure turns the parts that must survive into text, so one string comparison
// covers them. The success test then checks the new positions directly, while the refusal test
// needs the output path to stay absent through its whole list of cases.
class LayoutCliTest : public TCliFolder {
protected:
    std::string Save(const std::string& Name, const TMachine& Machine) {
        TFailingReport Report;
        const std::string Path = (Dir / Name).string();
        EXPECT_TRUE(const_cast<TMachine&>(Machine).SaveToFile(Path, Report));
        return Path;
    }
    std::unique_ptr<TMachine> Load(const std::string& Path) {
        TFailingReport Report;
        return LoadMachineFile(Path, nullptr, Report).Machine;
    }
};

// Kinds, transitions (ends by index, symbols, kind) and alphabet as text.
std::string Structure(const TMachine& Machine) {
    // Positions and state names stay out of the text, so a difference here is never mere movement.
    // Transitions are written in list order, so a reordered list counts as a change even when the
    // moves are the same.
    std::string Text = Machine.Alphabet.ToText() + "|";
    for (const auto& State : Machine.States) Text += std::to_string(State->Kind);
    for (const TTransition* Event : Machine.Transitions)
        Text += "|" + std::to_string(Machine.IndexOfState(Event->Source)) + ">" +
                std::to_string(Machine.IndexOfState(Event->Target)) + ":" + Event->Symbols.ToText() +
                std::to_string(Event->Kind);
    return Text;
}

TEST_F(LayoutCliTest, EachEngineKeepsTheMachineOnTheGridAndSpaced) {
    std::mt19937 Random(31);
    TRandomShape Shape;
    Shape.States = 25;
    Shape.Alphabet = "abc";
    auto Machine = RandomMachine(Random, Shape);
    // 7 is no multiple of 20, so a run that left the states where they were would fail the grid
    // check as well as the spacing check.
    for (auto& State : Machine->States) State->SetPosition(7, 7);  // all on one point
    const std::string In = Save("in.mch", *Machine);
    for (const std::vector<std::string>& Engine : {std::vector<std::string>{}, {"--engine", "dot"},
                                                  {"--engine", "neato"}, {"--engine", "sfdp"}}) {
        std::vector<std::string> Args{"layout"};
        Args.insert(Args.end(), Engine.begin(), Engine.end());
        Args.insert(Args.end(), {In, (Dir / "out.mch").string()});
        const TCliRun R = Run(Args);
        const std::string Case = Engine.empty() ? "default" : Engine[1];
        ASSERT_EQ(R.Status, 0) << Case << R.Err;
        EXPECT_EQ(R.Out, "25 states laid out\n") << Case;
        EXPECT_EQ(R.Err, "") << Case;  // nothing of Graphviz's own chatter
        auto Out = Load((Dir / "out.mch").string());
        ASSERT_TRUE(Out) << Case;
        EXPECT_EQ(Structure(*Out), Structure(*Machine)) << Case;
        for (std::size_t i = 0; i < Out->States.size(); ++i) {
            const TState& S = *Out->States[i];
            EXPECT_TRUE(S.X % 20 == 0 && S.Y % 20 == 0) << Case << " state " << i;
            // Comparing with earlier states only visits each pair once: 25 states give 300 pairs.
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(IsCloserThan(S.X, S.Y, Out->States[j]->X, Out->States[j]->Y, 100)) << Case << i << "," << j;
            // Only the default run and dot must put the start state strictly left of the others;
            // neato and sfdp are not held to it.
            if (i > 0 && (Engine.empty() || Engine[1] == "dot")) {
                EXPECT_LT(Out->States[0]->X, S.X) << Case << i;
            }
        }
    }
}

TEST_F(LayoutCliTest, BadInputIsRefusedAndNothingIsWritten) {
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    PutState(Machine, 0, 0);
    const std::string Good = Save("good.mch", Machine);
    const std::string Damaged = WriteFile("damaged.mch", "not a machine at all");
    const std::string Out = (Dir / "out.mch").string();
    struct TCase {
        std::vector<std::string> Args;
        std::string Why;
    };
    const TCase Cases[] = {
        {{"layout", Damaged, Out}, "damaged input"},
        {{"layout", (Dir / "missing.mch").string(), Out}, "missing input"},
        {{"layout", Good, (Dir / "no-such-folder" / "out.mch").string()}, "output not writable"},
        {{"layout", "--engine", "circo", Good, Out}, "unknown engine"},
        {{"layout", "--engine"}, "engine without a name"},
        {{"layout", Good}, "no output"},
    };
    // One output path serves the whole list, so a file written there by one case would also fail
    // the cases after it.
    for (const TCase& Case : Cases) {
        const TCliRun R = Run(Case.Args);
        EXPECT_EQ(R.Status, 2) << Case.Why;
        EXPECT_NE(R.Err, "") << Case.Why;
        EXPECT_FALSE(std::filesystem::exists(Out)) << Case.Why;
    }
}

}  // namespace
