// "vostrel-cli check" and "vostrel-cli words" as the user runs them.
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "model/machine.h"
#include "tests/model/model_test_support.h"

namespace {

// Over {a, b, c}: P -a-> Q, P -b-> P, P -else-> R; Q accepting with an else
// loop and c back to P; R accept-and-end with an else loop; U unreachable.
//   0: P -a-> Q   1: P -b-> P   2: P -else-> R   3: Q -else-> Q
//   4: R -else-> R (never taken)   5: U -else-> P (never taken)   6: Q -c-> P
class CheckTest : public TCliFolder {
protected:
    // Transitions are numbered in the order of these Put calls, and so are the states: P is 0, Q
    // 1, R 2 and U 3. The coverage tests expect those numbers, so a call moved here changes their
    // text. Without Complete, P has no move on c; that machine gets a file name of its own, so one
    // test can use both.
    std::string Machine(bool Complete = true) {
        TMachine M(TSymbolSet::FromText("abc"), nullptr);
        TState* P = PutState(M, 0, 0);
        TState* Q = PutState(M, 100, 0, skAccept);
        TState* R = PutState(M, 200, 0, skAcceptAndEnd);
        TState* U = PutState(M, 300, 0);
        PutTransition(M, P, Q, "a");
        PutTransition(M, P, P, "b");
        if (Complete) PutElse(M, P, R);
        PutElse(M, Q, Q);
        PutElse(M, R, R);
        PutElse(M, U, P);
        PutTransition(M, Q, P, "c");
        const std::string Path = (Dir / (Complete ? "m.mch" : "incomplete.mch")).string();
        TFailingReport Report;
        EXPECT_TRUE(M.SaveToFile(Path, Report));
        return Path;
    }

    // Lines 2, 3, 6 and 9 pass; 5 (accepted) and 8 (invalid) fail; 7 is a
    // comment (the form older writers gave undecided tests).
    const std::string Tests = "# an a, or a c\n+ a\r\n- b\n\r\n- ab\n+ c\n#? bb\n+ x\n-\n";
};

TEST_F(CheckTest, TextReport) {
    const std::string M = Machine(), T = WriteFile("t.tests", Tests);
    TCliRun R = Run({"check", M, T});
    EXPECT_EQ(R.Out,
              "line 5: expected refused, got accepted\n"
              "line 8: expected accepted, got invalid\n"
              "4 passed, 2 failed\n");
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(R.Status, 1);

    R = Run({"check", "--coverage", M, T});
    // The suite takes transitions 0 (a), 1 (b), 2 (c) and 3 (the b of ab). Of the rest only 6 can
    // be reached, and ac is the shortest way: a to Q, then c. A run ends on reaching R, and no
    // transition leads to U.
    EXPECT_EQ(R.Out,
              "line 5: expected refused, got accepted\n"
              "line 8: expected accepted, got invalid\n"
              "uncovered transition 4 (2 -> 2): never taken\n"
              "uncovered transition 5 (3 -> 0): never taken\n"
              "uncovered transition 6 (1 -> 0): ac\n"
              "4 passed, 2 failed\n");
    EXPECT_EQ(R.Status, 1);

    // Standard input, all passing; "ac" covers transition 6.
    R = Run({"check", "--coverage", M, "-"}, "+ a\n- ac\n");
    // Transition 3 is the else loop of Q on a and b; aa is suggested as the first of aa and ab.
    // The status is 0 because uncovered transitions do not count as failures.
    EXPECT_EQ(R.Out,
              "uncovered transition 1 (0 -> 0): b\n"
              "uncovered transition 2 (0 -> 2): c\n"
              "uncovered transition 3 (1 -> 1): aa\n"
              "uncovered transition 4 (2 -> 2): never taken\n"
              "uncovered transition 5 (3 -> 0): never taken\n"
              "2 passed, 0 failed\n");
    EXPECT_EQ(R.Status, 0);

    // An undecided test runs for coverage but neither passes nor fails.
    R = Run({"check", "--coverage", M, "-"}, "+ a\n? ac\n#? b\n");
    // "? ac" runs, so transition 6 is absent from the list, but "#? b" is a comment and leaves
    // transition 1 uncovered. The totals count "+ a" alone.
    EXPECT_EQ(R.Out,
              "uncovered transition 1 (0 -> 0): b\n"
              "uncovered transition 2 (0 -> 2): c\n"
              "uncovered transition 3 (1 -> 1): aa\n"
              "uncovered transition 4 (2 -> 2): never taken\n"
              "uncovered transition 5 (3 -> 0): never taken\n"
              "1 passed, 0 failed\n");
    EXPECT_EQ(R.Status, 0);

    R = Run({"check", M, "-"});  // no tests at all
    EXPECT_EQ(R.Out, "0 passed, 0 failed\n");
    EXPECT_EQ(R.Status, 0);
}

TEST_F(CheckTest, JsonReport) {
    const std::string M = Machine(), T = WriteFile("t.tests", Tests);
    TCliRun R = Run({"check", "--json", M, T});
    EXPECT_EQ(R.Out,
              "{\"passed\":4,\"failed\":2,\"failures\":[{\"line\":5,\"expected\":\"refused\",\"got\":\"accepted\"},"
              "{\"line\":8,\"expected\":\"accepted\",\"got\":\"invalid\"}]}\n");
    EXPECT_EQ(R.Status, 1);

    R = Run({"check", "--coverage", "--json", M, T});
    // A sentence is the list of its symbol codes, so ac is [97,99]; null stands where the text
    // report says never taken. Without --coverage, as above, there is no uncovered member at all.
    EXPECT_EQ(R.Out,
              "{\"passed\":4,\"failed\":2,\"failures\":[{\"line\":5,\"expected\":\"refused\",\"got\":\"accepted\"},"
              "{\"line\":8,\"expected\":\"accepted\",\"got\":\"invalid\"}],\"uncovered\":[{\"transition\":4,"
              "\"suggestion\":null},{\"transition\":5,\"suggestion\":null},{\"transition\":6,\"suggestion\":[97,99]}]}\n");

    // The options come in the other order here. The sentences first take 0, 1, 2, 6 and 3 in turn,
    // which leaves the two that no sentence can take.
    R = Run({"check", "--json", "--coverage", M, "-"}, "+ a\n- b\n+ c\n- ac\n+ aa\n");
    EXPECT_EQ(R.Out,
              "{\"passed\":5,\"failed\":0,\"failures\":[],\"uncovered\":[{\"transition\":4,\"suggestion\":null},"
              "{\"transition\":5,\"suggestion\":null}]}\n");
    EXPECT_EQ(R.Status, 0);
}

TEST_F(CheckTest, JUnitReport) {
    const std::string M = Machine();
    const std::string T = WriteFile("t.tests", "+ a\n# note\n- a\n+ a&<\"\x01\xff\xc4\x8d\\\n#? b\n");
    const std::string Xml = (Dir / "report.xml").string();
    TCliRun R = Run({"check", "--junit", Xml, M, T});
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "line 3: expected refused, got accepted\nline 4: expected accepted, got invalid\n1 passed, 2 failed\n");
    const std::string& Name = T;  // a plain path: nothing to escape
    EXPECT_EQ(ReadFile(Xml),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites tests=\"3\" failures=\"2\" errors=\"0\">\n"
              "  <testsuite name=\"" + Name + "\" tests=\"3\" failures=\"2\" errors=\"0\" skipped=\"0\">\n"
              "    <testcase classname=\"" + Name + "\" name=\"line 1: + a\"/>\n"
              "    <testcase classname=\"" + Name + "\" name=\"line 3: - a\">\n"
              "      <failure type=\"verdict\" message=\"expected refused, got accepted\"/>\n"
              "    </testcase>\n"
              "    <testcase classname=\"" + Name + "\" name=\"line 4: + a&amp;&lt;&quot;\\x01\\xFF\xc4\x8d\\x5C\">\n"
              "      <failure type=\"verdict\" message=\"expected accepted, got invalid\"/>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "</testsuites>\n");

    // A report that cannot be written: the run still reports, the status says so.
    R = Run({"check", "--junit", (Dir / "no" / "such.xml").string(), M, T});
    // The same suite gave 1 above, so the write error outranks the failing tests.
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("JUnit"), std::string::npos);
}

// The reports of a large suite are written as they are made, never held
// whole: with every test failing the JUnit report is some forty times its
// test file, and the tool's memory is bounded at ten times the file.
TEST_F(CheckTest, ReportsOfALargeFailingSuiteTakeAtMostTenTimesTheFile) {
#if defined(__has_feature)
// A compiler without __has_feature cannot parse the call, even behind a defined() test in the same
// condition, so it sits in a macro that is 0 there.
#define VOSTREL_HAS_ADDRESS_SANITIZER __has_feature(address_sanitizer)
#else
#define VOSTREL_HAS_ADDRESS_SANITIZER 0
#endif
#if defined(__SANITIZE_ADDRESS__) || VOSTREL_HAS_ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer's own memory does not fit the bound";
#else
    const std::string M = Machine();
    std::string Lines;
    // The machine accepts a, so each of the 250,000 lines fails. At 4 bytes a line the file has
    // 1,000,000 bytes and the limit is 10,000,000, while the JUnit report passes 40,000,000: a
    // tool that kept the report in memory would go over the limit.
    for (int i = 0; i < 250'000; ++i) Lines += "- a\n";
    const std::string T = WriteFile("large.tests", Lines);
    const std::string Xml = (Dir / "report.xml").string();
    DataLimit = 10 * Lines.size();
    for (const std::vector<std::string>& Options : {std::vector<std::string>{}, {"--json"}, {"--junit", Xml}}) {
        std::vector<std::string> Args{"check"};
        Args.insert(Args.end(), Options.begin(), Options.end());
        Args.insert(Args.end(), {M, T});
        const TCliRun R = Run(Args);
        EXPECT_EQ(R.Status, 1) << (Options.empty() ? "text" : Options[0]) << ": " << R.Err;
    }
    DataLimit = 0;
    const std::string Report = ReadFile(Xml);
    EXPECT_GT(Report.size(), 40 * Lines.size());
    EXPECT_TRUE(Report.ends_with("      <failure type=\"verdict\" message=\"expected refused, got accepted\"/>\n"
                                 "    </testcase>\n  </testsuite>\n</testsuites>\n"));
#endif
}

TEST_F(CheckTest, WhatCannotBeChecked) {
    const std::string M = Machine(), T = WriteFile("t.tests", Tests);
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        std::string Input;
        std::string Err;
    };
    const std::vector<TCase> Cases = {
        {"malformed line", {"check", M, WriteFile("bad.tests", "+ a\r\n\r\n+b\r\n")}, "",
         "Open tests: Line 3: a space must separate the sign +, - or ? from the sentence.\n"},
        {"malformed on standard input", {"check", "--coverage", M, "-"}, "+ a\n# x\n\n a\n",
         "Open tests: Line 4: a line must start with + (a sentence to be accepted), - (a sentence to be refused), "
         "? (a test with no expected verdict yet) or # (a comment), or be empty.\n"},
        {"no test file", {"check", M, (Dir / "missing.tests").string()}, "", "Open tests: The test file does not exist.\n"},
        {"incomplete machine", {"check", Machine(false), T}, "",
         "Sentence test: The machine is incomplete: some state lacks a transition for a symbol of the alphabet.\n"},
        {"no machine", {"check", (Dir / "missing.mch").string(), T}, "", "Open machine: The file does not exist.\n"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TCliRun R = Run(C.Args, C.Input);
        EXPECT_EQ(R.Status, 2);
        // Both malformed suites begin with the good line "+ a", yet no result may be printed for
        // it or for the lines after it.
        EXPECT_EQ(R.Out, "");
        EXPECT_EQ(R.Err, C.Err);
    }
}

TEST_F(CheckTest, Words) {
    const std::string M = Machine();
    TCliRun R = Run({"words", M});
    // Shorter sentences come first, equal lengths in alphabet order. ac is left out because c
    // leads from Q back to P, while ca, cb and cc are in because R accepts whatever follows.
    EXPECT_EQ(R.Out, "a\nc\naa\nab\nba\nbc\nca\ncb\ncc\naaa\n");  // ten by default
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(Run({"words", "--count", "3", M}).Out, "a\nc\naa\n");
    // The first line is empty because the empty sentence ends in P, which does not accept. In JSON
    // it is the empty list.
    EXPECT_EQ(Run({"words", "--refused", "--count", "4", M}).Out, "\nb\nac\nbb\n");
    EXPECT_EQ(Run({"words", "--json", "--refused", "--count", "4", M}).Out, "[[],[98],[97,99],[98,98]]\n");
    EXPECT_EQ(Run({"words", "--count", "0", "--json", M}).Out, "[]\n");

    // Fewer when there are fewer: only "a" is accepted here.
    TMachine Only(TSymbolSet::FromText("ab"), nullptr);
    TState* P = PutState(Only, 0, 0);
    TState* Q = PutState(Only, 100, 0, skAccept);
    TState* D = PutState(Only, 200, 0);
    PutTransition(Only, P, Q, "a");
    // D has no way back to Q, so a stays the single accepted sentence however long the others
    // grow; the command must still finish when asked for five.
    PutElse(Only, P, D);
    PutElse(Only, Q, D);
    PutElse(Only, D, D);
    TFailingReport Report;
    ASSERT_TRUE(Only.SaveToFile((Dir / "only.mch").string(), Report));
    EXPECT_EQ(Run({"words", "--count", "5", (Dir / "only.mch").string()}).Out, "a\n");
    EXPECT_EQ(Run({"words", "--json", (Dir / "only.mch").string()}).Out, "[[97]]\n");

    R = Run({"words", Machine(false)});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err, "");
}

TEST_F(CheckTest, HelpAndUsageErrors) {
    TCliRun Help = Run({"--help"});
    EXPECT_NE(Help.Out.find("vostrel-cli check [--json] [--coverage] [--junit FILE] MACHINE.mch TESTS"),
              std::string::npos);
    EXPECT_NE(Help.Out.find("vostrel-cli words [--json] [--refused] [--count N] MACHINE.mch"), std::string::npos);
    const std::string M = Machine();
    // Tests left out, an unknown option, an argument too many, --junit without its file, no
    // machine, a negative count, a count that is no number, two machines. The status is 2 as for
    // unusable input; the pointer to --help tells the two apart.
    for (const auto& Args : std::vector<std::vector<std::string>>{{"check", M},
                                                                  {"check", "--xml", M, "-"},
                                                                  {"check", M, "-", "extra"},
                                                                  {"check", "--junit"},
                                                                  {"words"},
                                                                  {"words", "--count", "-1", M},
                                                                  {"words", "--count", "ten", M},
                                                                  {"words", M, M}}) {
        TCliRun R = Run(Args);
        EXPECT_EQ(R.Status, 2);
        EXPECT_EQ(R.Out, "");
        EXPECT_NE(R.Err.find("see vostrel-cli --help"), std::string::npos) << R.Err;
    }
}

}  // namespace
