// vostrel-cli equiv, minimize and grade run as separate processes on machine
// files written for each test.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_machines.h"
#include "tests/cli/cli_process.h"

namespace fs = std::filesystem;

namespace {

// Over {a, b, \n}: holds an a, the line feed read like b.
const TSketch ContainsAOverNewline{"ab\n",
                                   {{0, 0, skNormal, {{1, "a", false}, {0, "", true}}},
                                    {200, 0, skAccept, {{1, "", true}}}}};

// Runs in Dir, so file names print as given.
class CompareCliTest : public TCliFolder {
protected:
    // Set in the constructor so that it holds for every Run of a test. The tests pass bare names
    // such as "a.mch", which lead to the files in Dir just because the tool is started there.
    CompareCliTest() { InFolder = true; }
    // The sketch is built into a machine and saved under Name in Dir. The full path is returned
    // for reading the file back in this process, which does not run in Dir itself.
    std::string Save(const std::string& Name, const TSketch& Sketch) {
        std::string Path = (Dir / Name).string();
        TFailingReport Report;
        EXPECT_TRUE(Sketch.Build()->SaveToFile(Path, Report));
        return Path;
    }
    std::string Write(const std::string& Name, const std::string& Bytes) { return WriteFile(Name, Bytes); }
};

// equiv, minimize and grade are all held to this same text, including its "Sentence test" heading,
// when a machine they depend on lacks a transition.
const std::string IncompleteMessage =
    "Sentence test: The machine is incomplete: some state lacks a transition for a symbol of the alphabet.\n";

TEST_F(CompareCliTest, EquivTextJsonAndExitStatus) {
    Save("a.mch", ContainsA);
    Save("a2.mch", ContainsAToo);
    Save("b.mch", ContainsB);
    Save("nl.mch", ContainsAOverNewline);
    Save("inc.mch", Incomplete);
    // Args leaves out the command, which the loop puts in front. Status 0 means equivalent and 1
    // different; 2 is kept for machines that cannot be compared. A and B stand for the first and
    // second file, so swapping the files swaps the letter but keeps the sentence. The
    // counterexample is the shortest one and, among equals, the one with the lowest codes; JSON
    // gives it as codes, so a line feed and an a become [10,97].
    struct TCase {
        std::vector<std::string> Args;
        std::string Out;
        int Status;
    } Cases[] = {
        {{"a.mch", "a2.mch"}, "equivalent\n", 0},
        {{"a.mch", "b.mch"}, "different: a (accepted by A)\n", 1},
        {{"b.mch", "a.mch"}, "different: a (accepted by B)\n", 1},
        // "\n" lies outside A's alphabet, so A refuses "\na"; it comes
        // before "aa" and "a\n" as its code is lower.
        {{"a.mch", "nl.mch"}, "different: \na (accepted by B)\n", 1},
        {{"--json", "a.mch", "a2.mch"}, "{\"equivalent\":true,\"counterexample\":null,\"acceptedBy\":null}\n", 0},
        {{"--json", "a.mch", "nl.mch"}, "{\"equivalent\":false,\"counterexample\":[10,97],\"acceptedBy\":\"B\"}\n", 1},
        {{"--json", "b.mch", "a.mch"}, "{\"equivalent\":false,\"counterexample\":[97],\"acceptedBy\":\"B\"}\n", 1},
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Args{"equiv"};
        Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
        TCliRun R = Run(Args);
        EXPECT_EQ(R.Out, Case.Out) << Case.Args.back();
        EXPECT_EQ(R.Status, Case.Status);
        EXPECT_EQ(R.Err, "");
    }

    // The first machine is sound here, so the second must be checked as well before a verdict is
    // printed.
    TCliRun R = Run({"equiv", "a.mch", "inc.mch"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, IncompleteMessage);
    R = Run({"equiv", "--json", "missing.mch", "a.mch"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "Open machine: The file does not exist.\n");
    // A single file is a usage error, which shares status 2 with unusable machines.
    EXPECT_EQ(Run({"equiv", "a.mch"}).Status, 2);
}

TEST_F(CompareCliTest, MinimizeWritesAnEquivalentMinimalMachine) {
    Save("a2.mch", ContainsAToo);
    TCliRun R = Run({"minimize", "a2.mch", "min.mch"});
    EXPECT_EQ(R.Out, "3 states -> 2 states\n");
    EXPECT_EQ(R.Status, 0);
    // The printed sizes say nothing about the language, so the tool's own equiv compares the
    // result with its source.
    EXPECT_EQ(Run({"equiv", "min.mch", "a2.mch"}).Status, 0);
    R = Run({"info", "min.mch"});
    EXPECT_NE(R.Out.find("states: 2\n"), std::string::npos);

    // Minimising again changes nothing, even in place.
    std::string Once = ReadFile(Dir / "min.mch");
    // Input and output are the same file, so the machine must be read completely before writing
    // starts. The bytes were taken beforehand because this run overwrites them. Equality in bytes
    // also asks that state order and positions come out the same each time.
    EXPECT_EQ(Run({"minimize", "min.mch", "min.mch"}).Out, "2 states -> 2 states\n");
    EXPECT_EQ(ReadFile(Dir / "min.mch"), Once);

    // Nothing is written from an incomplete or unreadable machine, and an
    // unwritable output is reported.
    Save("inc.mch", Incomplete);
    Write("junk.mch", "junk");
    // This run and the one on junk.mch name the same output, so a single existence check after
    // both covers them.
    R = Run({"minimize", "inc.mch", "out.mch"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, IncompleteMessage);
    EXPECT_EQ(Run({"minimize", "junk.mch", "out.mch"}).Status, 2);
    EXPECT_FALSE(fs::exists(Dir / "out.mch"));
    // a2.mch is sound, so the failure comes at the save. The output stays empty, which means the
    // line with the sizes may be printed only once the file is written.
    R = Run({"minimize", "a2.mch", "no-such-folder/out.mch"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, "Save machine: The file cannot be written. Check its name and your access rights.\n");
}

TEST_F(CompareCliTest, GradeReportsEverySubmissionInOrder) {
    Save("ref.mch", ContainsA);
    Save("same.mch", ContainsAToo);
    Save("other.mch", ContainsB);
    Save("wider.mch", ContainsAOverNewline);
    Save("inc.mch", Incomplete);
    // The whole machine is saved first and its bytes kept in Good; the next line overwrites the
    // file with a copy 5 bytes shorter. Good stays intact for the files made from it below.
    std::string Good = ReadFile(Save("cut.mch", ContainsA));
    Write("cut.mch", Good.substr(0, Good.size() - 5));
    // A header that announces two thousand million states and ends.
    Write("hostile.mch", Good.substr(0, 32) + std::string("\x01\x00\xff\xff\xff\x7f", 6));
    // The name holds a double quote, which the text report prints as it is and the JSON report
    // must escape.
    Write("quote\".mch", Good);
    // Usable and unusable files are mixed, with a good one last, so a bad submission must not stop
    // the grading of those after it.
    const std::vector<std::string> Files{"same.mch", "other.mch", "wider.mch", "inc.mch",
                                         "cut.mch",  "hostile.mch", "missing.mch", "quote\".mch"};
    // Inside the report a reason stands without the "Open machine:" heading, and it goes to the
    // normal output; the error output stays empty.
    const std::string Unreadable = "The machine file could not be read; it is incomplete or damaged.";
    const std::string Text =
        "same.mch: equivalent\n"
        "other.mch: different: a (accepted by reference)\n"
        "wider.mch: different: \na (accepted by submission)\n"
        "inc.mch: unusable: The machine is incomplete: some state lacks a transition for a symbol of the alphabet.\n"
        "cut.mch: unusable: " + Unreadable + "\n"
        "hostile.mch: unusable: " + Unreadable + "\n"
        "missing.mch: unusable: The file does not exist.\n"
        "quote\".mch: equivalent\n"
        "2 equivalent, 2 different, 4 unusable\n";
    // The report must be the same for one worker and for three: results are printed in argument
    // order, not in the order in which they finish.
    for (const char* Jobs : {"1", "3"}) {
        std::vector<std::string> Args{"grade", "--jobs", Jobs, "ref.mch"};
        Args.insert(Args.end(), Files.begin(), Files.end());
        TCliRun R = Run(Args);
        EXPECT_EQ(R.Out, Text) << Jobs << " jobs";
        EXPECT_EQ(R.Status, 1);
        EXPECT_EQ(R.Err, "");
    }

    // Each JSON entry carries all five keys, with null where one does not apply, and the closing
    // count of the text report is left out.
    TCliRun R = Run({"grade", "--json", "ref.mch", "same.mch", "wider.mch", "missing.mch", "quote\".mch"});
    EXPECT_EQ(R.Out,
              "[{\"file\":\"same.mch\",\"verdict\":\"equivalent\",\"counterexample\":null,\"acceptedBy\":null,\"reason\":null},"
              "{\"file\":\"wider.mch\",\"verdict\":\"different\",\"counterexample\":[10,97],\"acceptedBy\":\"submission\",\"reason\":null},"
              "{\"file\":\"missing.mch\",\"verdict\":\"unusable\",\"counterexample\":null,\"acceptedBy\":null,"
              "\"reason\":\"The file does not exist.\"},"
              "{\"file\":\"quote\\\".mch\",\"verdict\":\"equivalent\",\"counterexample\":null,\"acceptedBy\":null,\"reason\":null}]\n");
    EXPECT_EQ(R.Status, 1);

    // A stray section after a whole machine is reported, and the machine graded.
    Write("extra.mch", Good + std::string("\x07\x00", 2));
    // The message is prefixed with the submission's name, as several files are read in one run. It
    // does not affect the verdict, and with all submissions equivalent the status is 0.
    R = Run({"grade", "ref.mch", "same.mch", "extra.mch"});
    EXPECT_EQ(R.Out, "same.mch: equivalent\nextra.mch: equivalent\n2 equivalent, 0 different, 0 unusable\n");
    EXPECT_EQ(R.Err, "extra.mch: Open machine: The file is not a machine file, or it comes from an unknown version of "
                     "the program.\n");
    EXPECT_EQ(R.Status, 0);

    // An unusable reference ends the run with status 2 and no report, whereas an unusable
    // submission is just one line of it.
    R = Run({"grade", "inc.mch", "same.mch"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(R.Err, IncompleteMessage);
    EXPECT_EQ(Run({"grade", "ref.mch"}).Status, 2);
    // Zero workers could never grade anything, so the number is refused as a usage error.
    EXPECT_EQ(Run({"grade", "--jobs", "0", "ref.mch", "same.mch"}).Status, 2);
}

}  // namespace
