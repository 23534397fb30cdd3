// Nondeterministic machines through the built tool: determinise and its
// steps, the table of pairs, Thompson's construction, and the commands that
// take such machines, from both files that hold them.
#include "tests/cli/cli_process.h"

namespace {

// Saves small machines, runs the tool's commands on them and compares what they print, often
// character for character. SaveNfa supplies the machine that most of the tests share: its language
// is that of (a|ab)*a and its subset machine has three states, so many expected outputs follow
// from the same five transitions. Where a command writes a machine, a later run of info or equiv
// often reads the file back to judge it.
class NondeterministicCliTest : public TCliFolder {
protected:
    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

    // q0 -a-> q0, q0 -a-> q1 ("mid"), q1 -ε-> q2, q2 -b-> q0; q2 accepts;
    // q3 is never reached. Its language: (a+b)*a+ in effect, ending in a.
    std::string SaveNfa(const std::string& Name) {
        TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
        Machine.Nondeterministic = true;
        for (int I = 0; I < 4; ++I) Machine.AddState(100 + 200 * I, 100, false);
        Machine.States[2]->Kind = skAccept;
        // q3 accepts and leads into q0, but nothing leads to it, so it shows up in state counts
        // and in coverage without adding a sentence to the language.
        Machine.States[3]->Kind = skAccept;
        Machine.States[1]->Name = "mid";
        auto Join = [&](int From, int To, const char* Symbols, TTransitionKind Kind = ekNormal) {
            TTransition* T = Machine.States[From]->AddTransition(Machine.States[To].get());
            T->Symbols = TSymbolSet::FromText(Symbols);
            T->Kind = Kind;
            Machine.Transitions.push_back(T);
        };
        // The order of these calls numbers the transitions 0 to 4. The coverage test expects 3 (q2
        // to q0) and 4 (q3 to q0) by number, so a new transition belongs at the end.
        Join(0, 0, "a");
        Join(0, 1, "a");
        Join(1, 2, "", ekEpsilon);
        Join(2, 0, "b");
        Join(3, 0, "ab");
        TFailingReport Report;
        EXPECT_TRUE(Machine.SaveToFile(Path(Name), Report));
        return Path(Name);
    }
};

}  // namespace

TEST_F(NondeterministicCliTest, DeterminisePrintsItsStepsAndNamesTheSubsets)
{
    const std::string In = SaveNfa("n.mch");
    TCliRun R = Run({"determinise", "--steps", In, Path("d.mch")});
    ASSERT_EQ(R.Status, 0) << R.Err;
    // From q0, a leads to q0 and mid, and the ε move adds q2, which gives D1. No b leaves q0, so
    // D2 is the empty subset, which stays in the result as a state looping on both symbols. From
    // D1, only q2 reads b, and it leads back to {q0}. Unnamed states print as q and their index.
    EXPECT_EQ(R.Out,
              "start: {q0} = D0\n"
              "D0 {q0} --a--> {q0,mid,q2} = D1 new\n"
              "D0 {q0} --b--> {} = D2 new\n"
              "D1 {q0,mid,q2} --a--> {q0,mid,q2} = D1\n"
              "D1 {q0,mid,q2} --b--> {q0} = D0\n"
              "D2 {} --a--> {} = D2\n"
              "D2 {} --b--> {} = D2\n"
              "3 states\n");
    R = Run({"info", "--json", Path("d.mch")});
    EXPECT_NE(R.Out.find("\"deterministic\":true"), std::string::npos) << R.Out;
    // The subsets must also be stored in the file as state names, not just printed among the
    // steps.
    EXPECT_NE(R.Out.find("\"name\":\"{q0,mid,q2}\""), std::string::npos) << R.Out;
    EXPECT_NE(R.Out.find("\"name\":\"{}\""), std::string::npos) << R.Out;
    R = Run({"equiv", In, Path("d.mch")});
    EXPECT_EQ(R.Out, "equivalent\n");

    // Without --steps only the size; a deterministic machine keeps its end
    // states' subsets on every symbol.
    R = Run({"determinise", Path("d.mch"), Path("e.mch")});
    EXPECT_EQ(R.Out, "3 states\n");
}

TEST_F(NondeterministicCliTest, TheCommandsTakeANondeterministicMachine)
{
    const std::string In = SaveNfa("n.mch");
    // A sentence is accepted when one of its paths ends in q2: "ab" ends in q0 alone and is
    // refused, while "c" is invalid because it lies outside the alphabet.
    TCliRun R = Run({"test", In, "a", "aa", "ab", "aba", "", "c"});
    EXPECT_EQ(R.Out, "accepted\naccepted\nrefused\naccepted\nrefused\ninvalid\n");
    // The command itself worked; 1 reports that some sentences were not accepted, apart from the 2
    // that other tests expect of a failed run.
    EXPECT_EQ(R.Status, 1);
    // With no sentence among the arguments, they are read from standard input, one a line. The
    // first b of the second line leaves no state to stand on, so its closing a cannot bring it
    // back.
    R = Run({"test", In}, std::string(300000, 'a') + "\n" + std::string(300000, 'b') + "a\n");
    EXPECT_EQ(R.Out, "accepted\nrefused\n");

    R = Run({"info", "--json", In});
    EXPECT_EQ(R.Status, 0);
    // The machine counts as complete although q0 has no move on b: in a nondeterministic machine a
    // missing move just ends the path.
    for (const char* Part : {"\"complete\":true", "\"deterministic\":false", "\"name\":null", "\"name\":\"mid\"",
                             "\"kind\":\"epsilon\",\"symbols\":[]"})
        EXPECT_NE(R.Out.find(Part), std::string::npos) << Part << " in " << R.Out;
    R = Run({"info", In});
    EXPECT_NE(R.Out.find("nondeterministic\ncomplete: yes\n"), std::string::npos) << R.Out;
    EXPECT_NE(R.Out.find("  1 \"mid\": at (300, 100), normal"), std::string::npos) << R.Out;

    R = Run({"words", "--count", "4", In});
    // Shorter words come first, then alphabetical order: the language has one word of length 1,
    // one of length 2 and two of length 3, which makes exactly four.
    EXPECT_EQ(R.Out, "a\naa\naaa\naba\n");
    R = Run({"regex", "(a|ab)*a", Path("r.mch")});
    ASSERT_EQ(R.Status, 0) << R.Err;
    R = Run({"equiv", In, Path("r.mch")});
    EXPECT_EQ(R.Out, "equivalent\n");
    EXPECT_EQ(R.Status, 0);
    R = Run({"minimize", In, Path("m.mch")});
    // The 4 counts the states of the given machine, q3 included, not those of the subset machine
    // built on the way.
    EXPECT_EQ(R.Out, "4 states -> 3 states\n");
    R = Run({"grade", Path("r.mch"), In});
    EXPECT_EQ(R.Out, In + ": equivalent\n1 equivalent, 0 different, 0 unusable\n");
}

TEST_F(NondeterministicCliTest, MinimizeStepsPrintTheTableOfPairs)
{
    // A deterministic machine over {a, b}: q0 -a-> q1, q0 -b-> q2, q1 and q2
    // accept and loop, q3 is unreachable, q4 is a second copy of q0's future
    // reached from nowhere else... here q1 and q2 have the same future.
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    for (int I = 0; I < 4; ++I) Machine.AddState(100 + 200 * I, 100, false);
    Machine.States[1]->Kind = skAccept;
    Machine.States[2]->Kind = skAccept;
    auto Join = [&](int From, int To, const char* Symbols) {
        TTransition* T = Machine.States[From]->AddTransition(Machine.States[To].get());
        T->Symbols = TSymbolSet::FromText(Symbols);
        Machine.Transitions.push_back(T);
    };
    Join(0, 1, "a");
    Join(0, 2, "b");
    Join(1, 1, "ab");
    // This move separates q2 from q1: after an a, q1 still accepts but q2 is back in q0, which
    // does not.
    Join(2, 0, "a");
    Join(2, 2, "b");
    Join(3, 3, "ab");
    TFailingReport Report;
    ASSERT_TRUE(Machine.SaveToFile(Path("m.mch"), Report));
    TCliRun R = Run({"minimize", "--steps", Path("m.mch"), Path("out.mch")});
    ASSERT_EQ(R.Status, 0) << R.Err;
    // Round 0 marks the pairs of an accepting and a refusing state. Round 1 marks (q1,q2), since a
    // leads it to the pair (q0,q1) marked before. No two states merge, so the drop from 4 to 3
    // comes from q3 alone.
    EXPECT_EQ(R.Out,
              "unreachable: q3\n"
              "round 0: (q0,q1) (q0,q2)\n"
              "round 1: (q1,q2) by a -> (q0,q1)\n"
              "equivalent: {q0} {q1} {q2}\n"
              "4 states -> 3 states\n");

    // A nondeterministic machine is determinised first, its subsets q0, q1 ...
    R = Run({"minimize", "--steps", SaveNfa("n.mch"), Path("out2.mch")});
    // Here q0 is {q0}, q1 is {q0,mid,q2} and q2 is the empty subset. Only q1 accepts, so (q0,q2)
    // has to wait for round 1, where a leads it to (q1,q2). Only reached subsets are built, hence
    // no unreachable state.
    EXPECT_EQ(R.Out,
              "unreachable: none\n"
              "round 0: (q0,q1) (q1,q2)\n"
              "round 1: (q0,q2) by a -> (q1,q2)\n"
              "equivalent: {q0} {q1} {q2}\n"
              "4 states -> 3 states\n");
}

TEST_F(NondeterministicCliTest, RegexNfaBuildsThompsonsMachine)
{
    // Each symbol costs two states, an alternation or a star two more, and joining costs none:
    // (a|b)*abb takes 6 + 2 + 6 = 14. a{2,3} is three copies of a, with two more states to make
    // the last one optional.
    const struct {
        const char* Expression;
        const char* Size;
    } Cases[] = {
        {"a", "2 states\n"},     {"ab", "4 states\n"},   {"a|b", "6 states\n"},
        {"a*", "4 states\n"},    {"(a|b)*abb", "14 states\n"}, {"a{2,3}", "8 states\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expression);
        TCliRun R = Run({"regex", "--nfa", C.Expression, Path("t.mch")});
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(R.Out, C.Size);
        R = Run({"regex", C.Expression, Path("d.mch")});
        R = Run({"equiv", Path("t.mch"), Path("d.mch")});
        EXPECT_EQ(R.Out, "equivalent\n");
        R = Run({"info", "--json", Path("t.mch")});
        EXPECT_NE(R.Out.find("\"deterministic\":false"), std::string::npos);
    }
    // Twenty copies of a would take 40 states, well past the limit of 10.
    TCliRun R = Run({"regex", "--nfa", "--max-states", "10", "a{20}", Path("big.mch")});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "more than 10 states needed\n");
}

TEST_F(NondeterministicCliTest, JffFilesGoThroughTheConverter)
{
    const std::string Jff = WriteFile(
        "n.jff",
        "<?xml version=\"1.0\"?><structure><type>fa</type><automaton>"
        "<state id=\"0\" name=\"s\"><x>0</x><y>0</y><initial/></state>"
        "<state id=\"1\" name=\"t\"><x>200</x><y>0</y><final/></state>"
        "<transition><from>0</from><to>0</to><read>a</read></transition>"
        "<transition><from>0</from><to>1</to><read>ab</read></transition>"
        "<transition><from>1</from><to>0</to><read/></transition>"
        "</automaton></structure>");
    // The transition reading "ab" takes both symbols in turn. Were it read as a choice of a or b,
    // the sentence "a" would reach t and be accepted.
    TCliRun R = Run({"test", Jff, "ab", "aab", "abab", "a", ""});
    EXPECT_EQ(R.Out, "accepted\naccepted\naccepted\nrefused\nrefused\n") << R.Err;
    R = Run({"determinise", "--steps", Jff, Path("d.jff")});
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The ε move runs from t to s, not the other way, so the start subset holds s alone.
    EXPECT_EQ(R.Out.substr(0, R.Out.find('\n')), "start: {s} = D0");
    R = Run({"info", "--json", Jff});
    EXPECT_NE(R.Out.find("\"name\":\"t\""), std::string::npos) << R.Out;
    R = Run({"equiv", Jff, Path("d.jff")});
    EXPECT_EQ(R.Out, "equivalent\n") << R.Err;
}

TEST_F(NondeterministicCliTest, AssignmentsSayWhetherNondeterminismIsAllowed)
{
    const std::string In = SaveNfa("n.mch");
    const std::string Head = "vostrel-task 1\ntitle: Ends in a\nregex: (a|ab)*a\nalphabet: ab\n";
    WriteFile("strict.task", Head + "text:\n");
    WriteFile("loose.task", Head + "nondeterministic: allowed\ntext:\n");
    WriteFile("bad.task", Head + "nondeterministic: yes\ntext:\n");
    TCliRun R = Run({"grade", "--task", Path("strict.task"), In});
    // The machine has the right language, yet without the permission it is unusable and scores 0,
    // not a partial score.
    EXPECT_EQ(R.Out, In + ": 0 unusable: nondeterministic (the assignment asks for a deterministic machine)\n"
                          "0 equivalent, 0 different, 1 unusable, mean score 0.0\n");
    R = Run({"grade", "--task", Path("loose.task"), "--json", In});
    EXPECT_NE(R.Out.find("\"verdict\":\"equivalent\",\"score\":100,\"states\":4"), std::string::npos) << R.Out;
    R = Run({"task", "check", Path("bad.task")});
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("line 5: nondeterministic takes only \"allowed\""), std::string::npos) << R.Err;
}

TEST_F(NondeterministicCliTest, CheckCoversTheTransitionsSomePathTakes)
{
    const std::string In = SaveNfa("n.mch");
    // "b" is refused and takes nothing; "ab" takes q0's loop, q0 -> q1, the ε
    // move and q2 -> q0, though no path reads it whole.
    WriteFile("t.tests", "+ a\n- b\n- ab\n+ aa\n");
    // Moves count on every path tried, not only on accepting ones: "a" alone covers the loop on q0
    // as well as the way through mid to q2.
    TCliRun R = Run({"check", "--coverage", In, Path("t.tests")});
    EXPECT_EQ(R.Out, "uncovered transition 4 (3 -> 0): never taken\n4 passed, 0 failed\n") << R.Err;
    WriteFile("u.tests", "+ a\n");
    R = Run({"check", "--coverage", "--json", In, Path("u.tests")});
    // The suggestion is a sentence that would take the transition, given as character codes: 97,
    // 98 is "ab", which reaches q2 and takes its b. Transition 4 leaves the unreachable q3, so no
    // sentence can take it and the suggestion is null.
    EXPECT_EQ(R.Out, "{\"passed\":1,\"failed\":0,\"failures\":[],\"uncovered\":[{\"transition\":3,\"suggestion\":[97,98]},"
                     "{\"transition\":4,\"suggestion\":null}]}\n");
}
