// vostrel-cli as the user runs it: a separate process with arguments, a
// standard input, and its output, messages and exit status.
#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "model/machine.h"
#include "tests/cli/cli_process.h"

namespace fs = std::filesystem;

namespace {

// Tests here build machines in this process with the model classes, save them into Dir and hand
// the paths to the tool through Run. What they compare is the text on both outputs and the exit
// status: 0 when all went well, 1 when a sentence was refused or invalid or an expectation failed,
// 2 when the arguments or the machine could not be used.
class CliTest : public TCliFolder {
protected:
    // From and To are indices into M.States, so both states must have been added before the call.
    // The source state makes the transition, and the same pointer is then appended to
    // M.Transitions. The order of Join calls therefore decides each transition's index, which
    // InfoAsJson relies on in its settings and its expected text.
    static void Join(TMachine& M, int From, int To, const std::string& Symbols, bool IsElse = false) {
        TTransition* E = M.States[From]->AddTransition(M.States[To].get());
        E->Symbols = TSymbolSet::FromText(Symbols);
        E->Kind = IsElse ? ekElse : ekNormal;
        M.Transitions.push_back(E);
    }

    // Over {a, b}: P --a--> Q, P --b--> P, Q accepting with an else loop; so
    // a sentence is accepted when it holds an a.
    std::string ContainsA(bool Complete = true) {
        TMachine M(TSymbolSet::FromText("ab"), nullptr);
        M.AddState(0, 0, false);
        M.AddState(200, 0, false);
        M.States[1]->Kind = skAccept;
        Join(M, 0, 1, "a");
        // Without this loop state 0 has no move for b, which is what makes the other variant
        // incomplete. The flag also picks the file name, so both variants can lie in the same
        // folder.
        if (Complete) Join(M, 0, 0, "b");
        // An else transition names no symbols itself; it takes those that no other transition of
        // its state takes, here both a and b.
        Join(M, 1, 1, "", true);
        std::string Path = (Dir / (Complete ? "contains_a.mch" : "incomplete.mch")).string();
        TFailingReport Report;
        // EXPECT is used because the function returns a string; the ASSERT macros need a function
        // returning void.
        EXPECT_TRUE(M.SaveToFile(Path, Report));
        return Path;
    }
};

TEST_F(CliTest, SentencesFromArguments) {
    std::string Machine = ContainsA();
    // Verdicts come one per line in argument order. The empty argument is a real sentence and is
    // refused because the start state does not accept. "ac" is invalid although its a already
    // reached the accepting state, since c lies outside the alphabet, and so does the byte 0xff.
    TCliRun R = Run({"test", Machine, "ab", "b", "", "ba", "ac", "a\xff"});
    EXPECT_EQ(R.Out, "accepted\nrefused\nrefused\naccepted\ninvalid\ninvalid\n");
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Err, "");

    // Status 0 needs every sentence accepted; one refused or invalid sentence in the run above was
    // enough for 1.
    EXPECT_EQ(Run({"test", Machine, "a", "bbbab"}).Status, 0);
}

TEST_F(CliTest, SentencesFromStandardInputLineByLine) {
    std::string Machine = ContainsA();
    struct TCase {
        const char* Name;
        std::string Input;
        std::string Out;
        int Status;
    };
    const std::string Block(1 << 20, 'b');  // the tool reads 1 MB at a time
    // A last line without a line feed still counts as a sentence, while empty input holds none and
    // so gives status 0. For the CR at a block end, 1,048,575 b's precede it, which makes it the
    // last byte of the first block; the tool must see the next block before it knows that the CR
    // is a symbol and not part of a line end. In the foreign byte case the a has already reached
    // acceptance, yet the "!" after it must still be read.
    const std::vector<TCase> Cases = {
        {"LF and CR LF", "ab\r\nb\r\n\r\nba\nac\r\nab", "accepted\nrefused\nrefused\naccepted\ninvalid\naccepted\n", 1},
        {"nothing", "", "", 0},
        {"one empty line", "\n", "refused\n", 1},
        {"CR inside a line is a symbol", "a\rb\n", "invalid\n", 1},
        {"lone CR at the very end stays", "a\r", "invalid\n", 1},
        {"all accepted", "a\nba\r\nbbba", "accepted\naccepted\naccepted\n", 0},
        {"CR LF split between blocks", Block.substr(1) + "a\r\nb\n", "accepted\nrefused\n", 1},
        {"CR at a block end followed by text", Block.substr(1) + "\rab\n", "invalid\n", 1},
        {"long line, foreign byte at its end", Block + Block + "a!\n", "invalid\n", 1},
        {"long line, decided early", "a" + Block + Block + "\n", "accepted\n", 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // With no sentence after the machine the tool reads them from standard input.
        TCliRun R = Run({"test", Machine}, C.Input);
        EXPECT_EQ(R.Out, C.Out);
        EXPECT_EQ(R.Status, C.Status);
    }
}

TEST_F(CliTest, MachinesThatCannotBeUsed) {
    std::string Incomplete = ContainsA(false);
    // The sentence "a" would never meet the missing transition. Status 2 with no verdict shows
    // that the whole machine is checked before a sentence is run.
    TCliRun R = Run({"test", Incomplete, "a"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "Sentence test: The machine is incomplete: some state lacks a transition for a symbol of the "
                     "alphabet.\n");

    // The bytes of a sound file are kept in Damaged and cut twice, by 3 bytes here and by 15
    // further down, so that loading stops at different places in the file.
    std::string Damaged = ReadFile(ContainsA());
    WriteFile("damaged.mch", Damaged.substr(0, Damaged.size() - 3));
    for (const char* Command : {"test", "info"}) {
        SCOPED_TRACE(Command);
        R = Run({Command, (Dir / "damaged.mch").string()});
        EXPECT_EQ(R.Status, 2);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, "Open machine: The machine file could not be read; it is incomplete or damaged.\n");
    }

    R = Run({"test", (Dir / "missing.mch").string(), "a"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "Open machine: The file does not exist.\n");

    // A file that ends before its alphabet: the reader says nothing, the tool must.
    WriteFile("short.mch", Damaged.substr(0, Damaged.size() - 15));
    R = Run({"info", (Dir / "short.mch").string()});
    // Just the status and the presence of some message are fixed here, not its wording.
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err, "");
}

TEST_F(CliTest, LoadMessageWithABuiltMachineGoesOn) {
    std::string Bytes = ReadFile(ContainsA());
    // The length 2 is needed: built from the pointer alone, the string would end before the zero
    // byte and a single byte would be appended.
    WriteFile("extra.mch", Bytes + std::string("\x07\x00", 2));  // a stray section tag after the machine
    TCliRun R = Run({"test", (Dir / "extra.mch").string(), "a"});
    // The message on the error output does not decide the status. The machine was built, so the
    // status follows from the sentence, as with a sound file.
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, "accepted\n");
    EXPECT_EQ(R.Err,
              "Open machine: The file is not a machine file, or it comes from an unknown version of the program.\n");
}

TEST_F(CliTest, InfoAsJson) {
    TMachine M(TSymbolSet::FromText("ab"), nullptr);
    // 0.1 has no exact binary form; the expected JSON asks for the short "0.1" and not a long run
    // of digits.
    M.FirstStateArrowAngle = 0.1;
    M.AddState(0, 0, false);
    M.AddState(0, 200, false);
    M.States[1]->Kind = skAcceptAndEnd;
    // These three calls fix the indices 0, 1 and 2. In the JSON the "events" of a state are the
    // indices of its outgoing transitions: state 0 lists [0,2] and state 1 just [1], although
    // transition 2 ends there.
    Join(M, 0, 0, "b");
    Join(M, 1, 1, "", true);
    Join(M, 0, 1, "a");
    // Transitions 0 and 2 get values of their own, while transition 1 keeps what it was created
    // with, so the expected text covers set and default fields.
    M.Transitions[0]->Angle = 22.5;
    M.Transitions[0]->Radius = 40;
    M.Transitions[2]->ShowLabel = false;
    TFailingReport Report;
    ASSERT_TRUE(M.SaveToFile((Dir / "m.mch").string(), Report));

    TCliRun R = Run({"info", "--json", (Dir / "m.mch").string()});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(R.Out,
              "{\"alphabet\":[97,98],\"firstStateArrowAngle\":0.1,\"complete\":true,\"states\":["
              "{\"x\":0,\"y\":0,\"kind\":\"normal\",\"events\":[0,2]},"
              "{\"x\":0,\"y\":200,\"kind\":\"acceptAndEnd\",\"events\":[1]}],\"transitions\":["
              "{\"source\":0,\"target\":0,\"kind\":\"normal\",\"symbols\":[98],\"angle\":22.5,\"radius\":40,"
              "\"showLabel\":true},"
              "{\"source\":1,\"target\":1,\"kind\":\"else\",\"symbols\":[],\"angle\":0,\"radius\":30,"
              "\"showLabel\":true},"
              "{\"source\":0,\"target\":1,\"kind\":\"normal\",\"symbols\":[97],\"angle\":180,\"radius\":30,"
              "\"showLabel\":false}]}\n");

    // A crafted file's non-finite angles print as the drawing takes them: 0.
    M.FirstStateArrowAngle = std::numeric_limits<double>::quiet_NaN();
    // JSON has no notation for infinity or NaN, so either printed as such would make the output
    // unreadable to a parser.
    M.Transitions[0]->Angle = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(M.SaveToFile((Dir / "odd.mch").string(), Report));
    R = Run({"info", "--json", (Dir / "odd.mch").string()});
    EXPECT_EQ(R.Status, 0);
    EXPECT_NE(R.Out.find("\"firstStateArrowAngle\":0,"), std::string::npos) << R.Out;
    // The symbols in front tie the check to transition 0; transition 1 has angle 0 anyway and
    // would satisfy a bare search for it.
    EXPECT_NE(R.Out.find("\"symbols\":[98],\"angle\":0,"), std::string::npos) << R.Out;
    EXPECT_EQ(R.Out.find("null"), std::string::npos) << R.Out;

    // m.mch still holds the first version, as the odd values were saved under another name.
    TCliRun Text = Run({"info", (Dir / "m.mch").string()});
    EXPECT_EQ(Text.Status, 0);
    EXPECT_NE(Text.Out.find("complete: yes"), std::string::npos);
    EXPECT_NE(Text.Out.find("0 -> 1, normal, symbols a (codes [97])"), std::string::npos);
}

TEST_F(CliTest, HelpAndUsageErrors) {
    TCliRun Help = Run({"--help"});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_NE(Help.Out.find("vostrel-cli test MACHINE.mch"), std::string::npos);
    // Called with nothing, the tool prints its usage on the error output with status 2, while
    // --help prints to the normal output with status 0.
    TCliRun None = Run({});
    EXPECT_EQ(None.Status, 2);
    EXPECT_NE(None.Err.find("Usage"), std::string::npos);
    // A mistyped command or option: one line that says what and where to look.
    for (const auto& Args : std::vector<std::vector<std::string>>{
             {"test"}, {"info"}, {"info", "--xml", "m.mch"}, {"frobnicate"}, {"wrods", "m.mch"}}) {
        // No m.mch exists in these runs, yet the single line must point to the help, so the
        // command and option are judged before a file is opened.
        TCliRun R = Run(Args);
        EXPECT_EQ(R.Status, 2);
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err.find("Usage"), std::string::npos) << R.Err;
        EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << R.Err;
        EXPECT_NE(R.Err.find("see vostrel-cli --help"), std::string::npos) << R.Err;
    }
    EXPECT_EQ(Run({"frobnicate"}).Err, "vostrel-cli: unknown command 'frobnicate'; see vostrel-cli --help\n");
}

TEST_F(CliTest, OptionsComeAnywhereAndDoubleDashEndsThem) {
    const std::string M = ContainsA();
    // The same sentence is expected once accepted and once refused, so exactly one line passes and
    // one fails; hence "passed":1, "failed":1 and status 1 below.
    const std::string Tests = WriteFile("t.tests", "+ a\n- a\n");
    struct TCase {
        std::vector<std::string> Args;
        int Status;
        std::string Out;
    };
    // Out is the beginning of the expected output, not all of it. In the regex case the last "-"
    // of "ab-" is a symbol, not a range, and "-b*" needs 3 states: the start, the accepting one
    // after the hyphen, and a dead one for everything else.
    const TCase Cases[] = {
        {{"info", M, "--json"}, 0, "{\"alphabet\":[97,98]"},
        {{"check", M, Tests, "--json"}, 1, "{\"passed\":1,\"failed\":1,"},
        {{"words", M, "--count", "1", "--json"}, 0, "[[97]]\n"},
        {{"equiv", M, "--json", M}, 0, "{\"equivalent\":true,"},
        {{"words", "--", M}, 0, "a\n"},
        // After "--" a sentence that looks like an option is a sentence.
        {{"test", M, "--", "-a", "--json"}, 1, "invalid\ninvalid\n"},
        {{"test", "--", M, "a"}, 0, "accepted\n"},
        {{"regex", "--alphabet", "ab-", "--", "-b*", (Dir / "r.mch").string()}, 0, "3 states\n"},
    };
    for (const TCase& C : Cases) {
        const TCliRun R = Run(C.Args);
        EXPECT_EQ(R.Status, C.Status) << C.Args[0] << " " << C.Args.back() << ": " << R.Err;
        EXPECT_EQ(R.Out.substr(0, C.Out.size()), C.Out) << C.Args[0] << " " << C.Args.back();
    }
    // An option after the files is still an option: an unknown one is refused
    // before anything is written.
    for (const auto& Args : std::vector<std::vector<std::string>>{
             {"test", M, "-a"},
             {"minimize", M, (Dir / "out.mch").string(), "--fast"},
             {"complement", M, (Dir / "out.mch").string(), "-x"},
             {"combine", "union", M, M, (Dir / "out.mch").string(), "--json"},
             {"task", "check", "t.task", "--json"}}) {
        // Options are known per command: --json, good for "info" and "words" above, is unknown to
        // "combine" and "task". No t.task is written, so its complaint must come before the file
        // is looked for.
        const TCliRun R = Run(Args);
        EXPECT_EQ(R.Status, 2) << Args[0];
        EXPECT_NE(R.Err.find("unknown option"), std::string::npos) << Args[0] << ": " << R.Err;
        EXPECT_EQ(R.Out, "") << Args[0];
    }
    // One check serves minimize, complement and combine, as all three were given this same output
    // name.
    EXPECT_FALSE(fs::exists(Dir / "out.mch"));
}

}  // namespace
