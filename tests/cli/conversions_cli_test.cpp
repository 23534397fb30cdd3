// "regex", "to-regex", "complement" and "combine" through the built tool.
// Minimal machines are written the same way from the same language, so a
// result equal in bytes to another route's result has the same language.
#include "tests/cli/cli_process.h"

namespace {

// The tests write machines with the regex command and use them as input and as expected results
// for the other commands. Comparing bytes works because a result depends on its language and
// alphabet alone, so the alphabets must agree too, which is why --alphabet is given so often.
class ConversionsCliTest : public TCliFolder {
protected:
    // Runs regex and returns the written file's bytes (empty on failure).
    std::string Regex(const std::vector<std::string>& Options, const std::string& Expression, const std::string& Name) {
        // Options go before the expression, and the output file comes last.
        std::vector<std::string> Args{"regex"};
        Args.insert(Args.end(), Options.begin(), Options.end());
        Args.push_back(Expression);
        Args.push_back(Path(Name));
        TCliRun R = Run(Args);
        // A failure is recorded but the bytes are returned all the same. Two empty results would
        // compare equal later, yet the test has already failed here.
        EXPECT_EQ(R.Status, 0) << Expression << ": " << R.Err;
        return ReadFile(Dir / Name);
    }
    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
};

TEST_F(ConversionsCliTest, RegexWritesTheMinimalMachineAndPrintsItsSize)
{
    // The 4 states count how much of "abb" the text read so far ends with: nothing, a, ab or abb.
    TCliRun R = Run({"regex", "(a|b)*abb", Path("m.mch")});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "4 states\n");
    R = Run({"test", Path("m.mch"), "abb", "babb", "ab", ""});
    EXPECT_EQ(R.Out, "accepted\naccepted\nrefused\nrefused\n");

    // Ranges in the alphabet, "." over it, and the textbook union.
    R = Run({"regex", "--alphabet", "a-c", "--plus-union", ".*(a+c)", Path("n.mch")});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "2 states\n");
    R = Run({"info", Path("n.mch")});
    EXPECT_NE(R.Out.find("alphabet: abc "), std::string::npos) << R.Out;
    // The same language in the default notation, with the alphabet spelled out, must give the same
    // bytes as the range and the "+" above.
    EXPECT_EQ(Regex({"--alphabet", "abc"}, "[abc]*[ac]", "o.mch"), ReadFile(Dir / "n.mch"));
}

TEST_F(ConversionsCliTest, RegexRefusesWithPositionAndReasonAndWritesNothing)
{
    // Positions count from 0, so in "a(b" position 3 is the end of the text, where the bracket is
    // missing. The state limit is met because (a|b)*a(a|b){20} must remember the last 21 symbols,
    // which takes 2^21 states. "()" describes just the empty sentence and so gives no hint of an
    // alphabet.
    const struct {
        std::vector<std::string> Args;
        const char* Message;
    } Cases[] = {
        {{"regex", "a(b"}, "position 3: \")\" expected\n"},
        {{"regex", "--plus-union", "a|*"}, "position 2: nothing before it to repeat\n"},
        {{"regex", "a{3,2}"}, "position 1: \"{m}\", \"{m,}\" or \"{m,n}\" expected, with 0 <= m <= n <= 1000\n"},
        {{"regex", "[^a]"}, "position 0: \".\" and \"[^\" need an alphabet\n"},
        {{"regex", "--alphabet", "ab", "abc"}, "position 2: a symbol outside the alphabet\n"},
        {{"regex", "--max-states", "100", "(a|b)*a(a|b){20}"}, "more than 100 states needed\n"},
        {{"regex", "()"}, "no symbols: the expression names none and no alphabet is given\n"},
    };
    for (const auto& C : Cases) {
        // The cases are const, so each round copies the arguments before adding the output path.
        std::vector<std::string> Args = C.Args;
        Args.push_back(Path("never.mch"));
        TCliRun R = Run(Args);
        EXPECT_EQ(R.Status, 2) << C.Message;
        EXPECT_EQ(R.Err, C.Message);
        EXPECT_EQ(R.Out, "");
        EXPECT_FALSE(std::filesystem::exists(Dir / "never.mch")) << C.Message;
    }
    // The expression is sound, so what fails here is writing into a folder that does not exist.
    TCliRun R = Run({"regex", "a", Path("no/such/folder/m.mch")});
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err, "");
}

TEST_F(ConversionsCliTest, ToRegexReadsBackToTheSameMachine)
{
    // "a[]|()" keeps a in the alphabet although no sentence uses it, since [] matches nothing. The
    // last one is \|\+x once C++ has read it: a literal bar and plus, which must come back escaped
    // in both notations.
    for (const char* Expression : {"(a|b)*abb", "a*|b*", "(ab|ba)*c?", "a[]|()", "\\|\\+x"}) {
        const std::string Original = Regex({}, Expression, "m.mch");
        for (bool PlusUnion : {false, true}) {
            std::vector<std::string> Args{"to-regex"};
            if (PlusUnion) Args.push_back("--plus-union");
            Args.push_back(Path("m.mch"));
            TCliRun R = Run(Args);
            // These are ASSERTs because back() on an empty string is undefined.
            ASSERT_EQ(R.Status, 0) << Expression << ": " << R.Err;
            ASSERT_FALSE(R.Out.empty());
            ASSERT_EQ(R.Out.back(), '\n');
            const std::string Written = R.Out.substr(0, R.Out.size() - 1);
            R = Run({"info", Path("m.mch")});
            // The alphabet is taken from the machine because the written expression need not name
            // every symbol, and a smaller alphabet would change the bytes. The 10 is the length of
            // "alphabet: ", so From points at the first symbol, and the text runs up to " (codes".
            const std::size_t From = R.Out.find("alphabet: ") + 10;
            const std::string Alphabet = R.Out.substr(From, R.Out.find(" (codes") - From);
            std::vector<std::string> Options{"--alphabet", Alphabet};
            if (PlusUnion) Options.push_back("--plus-union");
            EXPECT_EQ(Regex(Options, Written, "back.mch"), Original) << Expression << " written as " << Written;
        }
    }
    // [] is the language without any sentence, while () holds just the empty one; the tool must
    // keep the two apart when writing them.
    EXPECT_EQ(Regex({"--alphabet", "ab"}, "[]", "empty.mch").empty(), false);
    EXPECT_EQ(Run({"to-regex", Path("empty.mch")}).Out, "[]\n");
    Regex({"--alphabet", "ab"}, "()", "epsilon.mch");
    EXPECT_EQ(Run({"to-regex", Path("epsilon.mch")}).Out, "()\n");

    WriteFile("broken.mch", "not a machine");
    EXPECT_EQ(Run({"to-regex", Path("broken.mch")}).Status, 2);
}

TEST_F(ConversionsCliTest, ComplementAndCombineOverTheUnionOfAlphabets)
{
    Regex({"--alphabet", "ab"}, "a.*", "starts_a.mch");
    Regex({"--alphabet", "ab"}, ".*b", "ends_b.mch");
    Regex({}, "a*", "only_a.mch");  // alphabet {a}: b is refused by it
    Regex({}, "b*", "only_b.mch");

    // The complement is taken over the machine's own alphabet: what does not start with a is the
    // empty sentence or starts with b. That needs 3 states, for nothing read, first symbol a and
    // first symbol b.
    TCliRun R = Run({"complement", Path("starts_a.mch"), Path("c.mch")});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "3 states\n");
    EXPECT_EQ(ReadFile(Dir / "c.mch"), Regex({"--alphabet", "ab"}, "()|b.*", "c_expected.mch"));

    // Starting with a but not ending in b leaves "a" itself or a.*a, since a single a is both
    // first and last symbol. The symmetric difference adds the sentences that end in b without
    // starting with a: b and b.*b.
    const struct {
        const char* Operation;
        const char* A;
        const char* B;
        const char* Expected;  // over {a, b}
    } Cases[] = {
        {"union", "only_a.mch", "only_b.mch", "a*|b*"},
        {"intersection", "starts_a.mch", "ends_b.mch", "a.*b"},
        {"difference", "starts_a.mch", "ends_b.mch", "a|a.*a"},
        {"symmetric-difference", "starts_a.mch", "ends_b.mch", "a|a.*a|b.*b|b"},
        {"intersection", "only_a.mch", "starts_a.mch", "a+"},
    };
    for (const auto& C : Cases) {
        R = Run({"combine", C.Operation, Path(C.A), Path(C.B), Path("out.mch")});
        EXPECT_EQ(R.Status, 0) << C.Operation << ": " << R.Err;
        // The expected machine is built over {a, b} because the result takes the union of both
        // alphabets, even where its inputs know one symbol each.
        const std::string Expected = Regex({"--alphabet", "ab"}, C.Expected, "expected.mch");
        EXPECT_EQ(ReadFile(Dir / "out.mch"), Expected) << C.Operation << " " << C.A << " " << C.B;
        EXPECT_NE(R.Out.find(" states\n"), std::string::npos);
    }

    EXPECT_EQ(Run({"combine", "join", Path("only_a.mch"), Path("only_b.mch"), Path("out.mch")}).Status, 2);
    // The file has no bytes at all, so it fails when it is loaded as the second operand, and
    // nothing may be written.
    WriteFile("incomplete.mch", "");
    EXPECT_EQ(Run({"combine", "union", Path("only_a.mch"), Path("incomplete.mch"), Path("x.mch")}).Status, 2);
    EXPECT_FALSE(std::filesystem::exists(Dir / "x.mch"));
}

// Results of up to 1000 states come laid out as "layout" would lay them
// out; a larger one stays on the grid in breadth-first order.
TEST_F(ConversionsCliTest, ResultsAreLaidOutAsLayoutDoesUpTo1000States)
{
    Regex({}, "(a|b)*abb", "m.mch");
    Regex({"--alphabet", "ab"}, "a.*", "s.mch");
    ASSERT_EQ(Run({"complement", Path("m.mch"), Path("c.mch")}).Status, 0);
    ASSERT_EQ(Run({"combine", "intersection", Path("m.mch"), Path("s.mch"), Path("i.mch")}).Status, 0);
    // One result each from regex, complement and combine. If "layout" leaves the bytes as they
    // are, the command had already placed the states the same way.
    for (const char* Name : {"m.mch", "c.mch", "i.mch"}) {
        const TCliRun R = Run({"layout", Path(Name), Path("again.mch")});
        ASSERT_EQ(R.Status, 0) << R.Err;
        EXPECT_EQ(ReadFile(Dir / Name), ReadFile(Dir / "again.mch")) << Name;
    }

    Regex({}, "(a|b)*a(a|b){9}", "large.mch");  // 1024 states
    TFailingReport Report;
    // The file is loaded in this process to get at the coordinates. The ASSERTs on the pointer and
    // the size must come before the loop.
    const auto Large = LoadMachineFile(Path("large.mch"), nullptr, Report).Machine;
    ASSERT_TRUE(Large);
    ASSERT_EQ(Large->States.size(), 1024u);
    for (std::size_t i = 0; i < Large->States.size(); ++i) {
        // The grid has 32 columns, 120 units apart, starting at 100. State 33 thus stands in
        // column 1 of row 1, at (220, 220).
        ASSERT_EQ(Large->States[i]->X, 100 + static_cast<int>(i % 32) * 120) << i;
        ASSERT_EQ(Large->States[i]->Y, 100 + static_cast<int>(i / 32) * 120) << i;
    }
}

}  // namespace
