// "vostrel-cli task check" and "grade --task" on a class of submissions
// written for each test: every kind of verdict, the reports, and files that
// must be graded unusable without stopping the rest.
#include "tests/cli/cli_machines.h"
#include "tests/cli/cli_process.h"

#include "model/machine_records.h"
#include "model/task_file.h"
#include "tests/model/random_machines.h"
#include "tests/model/model_test_support.h"

namespace {

// One edit away: q1 is not accepting; q0 on a stays in q0.
const TSketch WrongKind{"ab",
                        {{0, 0, skNormal, {{1, "a", false}, {0, "b", false}}},
                         {200, 0, skNormal, {{1, "", true}}}}};
// A state reads as x, y, kind and transitions; a transition as target, symbols and whether it is
// an else. Since q0 keeps a, q1 is out of reach and this machine accepts nothing. Neither does
// WrongKind, so both get the same share of wrong sentences below.
const TSketch WrongTarget{"ab",
                          {{0, 0, skNormal, {{0, "a", false}, {0, "b", false}}},
                           {200, 0, skAccept, {{1, "", true}}}}};

class TaskCliTest : public TCliFolder {
protected:
    // Runs start in the test's folder, so files go by bare names and the expected reports need no
    // path.
    TaskCliTest() { InFolder = true; }
    void Save(const std::string& Name, const TSketch& Sketch) { WriteFile(Name, SerializeMachine(*Sketch.Build())); }
    // Extra goes between the machine and "text:" and must end with a newline, or "text:" would not
    // start a line of its own. The default length bounds the sentences behind the wrong share, and
    // max-states: 2 costs the three-state ContainsAToo ten points.
    void SaveTask(const std::string& Extra = "length: 2\nmax-states: 2\n") {
        WriteFile("t.task", "vostrel-task 1\ntitle: Contains a\nmachine: " +
                                EncodeBase64(SerializeMachine(*ContainsA.Build())) + "\n" + Extra +
                                "text:\nAccept the sentences that hold an a.\n");
    }
};

TEST_F(TaskCliTest, ChecksATask) {
    SaveTask();
    TCliRun R = Run({"task", "check", "t.task"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "Contains a: 2 states, alphabet ab\n");

    WriteFile("bad.task", "vostrel-task 1\ntitle: x\nlength: 0\ntext:\n");
    R = Run({"task", "check", "bad.task"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err, "line 3: length is not a whole number from 1 to 30\n");
    // With a task it cannot read, grade prints no verdicts; t.task merely fills the place of a
    // submission.
    R = Run({"grade", "--task", "bad.task", "t.task"});
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out, "");
    EXPECT_EQ(Run({"task", "check", "missing.task"}).Status, 2);

    // A byte-order mark before line 1 is skipped; how "+" was read is told.
    const std::string Body = "title: Blocks\nregex: (a+b)*\nalphabet: ab\ntext:\n";
    WriteFile("bom.task", "\xEF\xBB\xBFvostrel-task 1\n" + Body);
    R = Run({"task", "check", "bom.task"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    // With + as one or more, (a+b)* asks for blocks of a's each closed by one b: a state between
    // blocks, one inside a block and one for sentences already lost make 3. As union it takes
    // every sentence over a and b, so 1 state is enough.
    EXPECT_EQ(R.Out, "Blocks: 3 states, alphabet ab\n"
                     "regex notation: + is one or more, | is union (plus-union: yes makes + union)\n");
    WriteFile("union.task", "vostrel-task 1\nplus-union: yes\n" + Body);
    R = Run({"task", "check", "union.task"});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Out, "Blocks: 1 states, alphabet ab\nregex notation: + is union (plus-union: yes)\n");
}

TEST_F(TaskCliTest, GradesEveryKindOfSubmissionInOrder) {
    SaveTask();
    Save("ref.mch", ContainsA);
    Save("same.mch", ContainsAToo);
    Save("kind.mch", WrongKind);
    Save("target.mch", WrongTarget);
    Save("b.mch", ContainsB);
    Save("inc.mch", Incomplete);
    // The length is given because the text holds zero bytes; without it the string would stop
    // after the first byte. 4 + 28 + 6 bytes make 38.
    WriteFile("junk.mch", std::string("\x1c\0\0\0ZEM MACHINE FILE VERSION 1.0\x01\0\xff\xff\xff\x7f", 38));
    const std::vector<std::string> Files{"ref.mch", "same.mch", "kind.mch", "target.mch", "b.mch", "inc.mch", "junk.mch", "missing.mch"};
    // The second pass repeats everything with three jobs: the output must keep the order of the
    // arguments, whichever submission is finished first.
    for (const char* Jobs : {"1", "3"}) {
        std::vector<std::string> Args{"grade", "--task", "t.task", "--jobs", Jobs};
        Args.insert(Args.end(), Files.begin(), Files.end());
        // The reports' options after the files, as a shell's glob leaves them.
        Args.insert(Args.end(), {"--csv", "g.csv", "--junit", "g.xml"});
        TCliRun R = Run(Args);
        EXPECT_EQ(R.Status, 1);
        // The wrong share is taken for each length and then averaged. kind.mch accepts nothing, so
        // it errs on 0 of 1, 1 of 2 and 3 of 4 sentences: (0 + 0.5 + 0.75) / 3 = 41.7%. b.mch errs
        // on none, 2 of 2 and 2 of 4, which is 50.0%. Its score of 35 fits 70 times the share
        // judged right, while the two submissions one edit away get 80 and a hint.
        const std::string Expected =
            "ref.mch: 100 equivalent\n"
            "same.mch: 90 equivalent, 3 states (at most 2 asked)\n"
            "kind.mch: 80 different: a (accepted by reference); wrong on 41.7% up to length 2; hint: state q1 should be accept\n"
            "target.mch: 80 different: a (accepted by reference); wrong on 41.7% up to length 2; hint: from state q0 the symbol a should lead to state q1\n"
            "b.mch: 35 different: a (accepted by reference); wrong on 50.0% up to length 2\n";
        ASSERT_EQ(R.Out.substr(0, Expected.size()), Expected);
        EXPECT_NE(R.Out.find("\ninc.mch: 0 unusable: The machine is incomplete"), std::string::npos) << R.Out;
        EXPECT_NE(R.Out.find("\njunk.mch: 0 unusable: "), std::string::npos) << R.Out;
        EXPECT_NE(R.Out.find("\nmissing.mch: 0 unusable: "), std::string::npos) << R.Out;
        // Unusable submissions count as 0 in the mean: (100 + 90 + 80 + 80 + 35) / 8 = 48.125.
        EXPECT_TRUE(R.Out.ends_with("\n2 equivalent, 3 different, 3 unusable, mean score 48.1\n")) << R.Out;

        const std::string Csv = ReadFile(Dir / "g.csv");
        EXPECT_TRUE(Csv.starts_with("file,verdict,score,counterexample,wrong,hint\r\nref.mch,equivalent,100,,0,\r\n")) << Csv;
        // The CSV gives the wrong share as an unrounded fraction, where the text has 41.7%.
        EXPECT_NE(Csv.find("\r\ntarget.mch,different,80,a,0.4166666666666667,from state q0 the symbol a should lead to state q1\r\n"),
                  std::string::npos) << Csv;
        EXPECT_NE(Csv.find("\r\nmissing.mch,unusable,0,,,\r\n"), std::string::npos) << Csv;
        const std::string Xml = ReadFile(Dir / "g.xml");
        // Different submissions are failures and unusable ones errors; same.mch has too many
        // states but is equivalent, so it is neither.
        EXPECT_NE(Xml.find("<testsuites tests=\"8\" failures=\"3\" errors=\"3\">"), std::string::npos) << Xml;
        EXPECT_NE(Xml.find("<testcase classname=\"Contains a\" name=\"b.mch\"><failure type=\"different\" message=\"35 "
                           "different: a (accepted by reference); wrong on 50.0% up to length 2\"/></testcase>"),
                  std::string::npos) << Xml;
        EXPECT_FALSE(std::filesystem::exists(Dir / "g.xml.part"));
    }
}

TEST_F(TaskCliTest, LargeAndHostileSubmissionsDoNotStopTheRest) {
    SaveTask();
    Save("ref.mch", ContainsA);
    // Accepts only the sentence of 3000 b: far too large for a hint.
    TMachine Chain(TSymbolSet::FromText("ab"), nullptr);
    // State i has read i b's; 3000 accepts, and 3001 is the trap that an a or one more b leads to.
    // Up to length 2 this machine accepts nothing, so it is wrong on the same 41.7% as kind.mch,
    // but without a hint it gets 70 * 0.583, rounded to 41, and not 80.
    for (int i = 0; i <= 3001; ++i) PutState(Chain, i * 200, 0, i == 3000 ? skAccept : skNormal);
    for (int i = 0; i <= 3000; ++i) {
        PutTransition(Chain, Chain.States[i].get(), Chain.States[i + 1].get(), "b");
        PutTransition(Chain, Chain.States[i].get(), Chain.States[3001].get(), "a");
    }
    PutElse(Chain, Chain.States[3001].get(), Chain.States[3001].get());
    WriteFile("large.mch", SerializeMachine(Chain));
    WriteFile("empty.mch", "");
    std::filesystem::create_directory(Dir / "folder.mch");
    TCliRun R = Run({"grade", "--task", "t.task", "large.mch", "empty.mch", "folder.mch", "ref.mch"});
    EXPECT_EQ(R.Status, 1);
    EXPECT_TRUE(R.Out.starts_with("large.mch: 41 different: a (accepted by reference); wrong on 41.7% up to length 2\n"
                                  "empty.mch: 0 unusable: ")) << R.Out;
    EXPECT_NE(R.Out.find("\nfolder.mch: 0 unusable: "), std::string::npos) << R.Out;
    // (41 + 0 + 0 + 100) / 4 is 35.25, printed with one decimal.
    EXPECT_TRUE(R.Out.ends_with("\nref.mch: 100 equivalent\n1 equivalent, 1 different, 2 unusable, mean score 35.2\n")) << R.Out;
}

TEST_F(TaskCliTest, JsonHoldsEveryField) {
    SaveTask("length: 2\n");
    Save("ref.mch", ContainsA);
    Save("kind.mch", WrongKind);
    Save("target.mch", WrongTarget);
    TCliRun R = Run({"grade", "--task", "t.task", "--json", "ref.mch", "kind.mch", "target.mch", "none.mch"});
    EXPECT_EQ(R.Status, 1);
    // The text is compared whole, so the order of the fields is fixed too. Fields that do not
    // apply are null and not left out. A hint has two shapes: state and kind, or state, symbol and
    // target.
    EXPECT_EQ(R.Out,
              "[{\"file\":\"ref.mch\",\"verdict\":\"equivalent\",\"score\":100,\"states\":2,\"counterexample\":null,"
              "\"acceptedBy\":null,\"wrong\":0,\"hint\":null,\"reason\":null,\"extraSymbols\":[]},"
              "{\"file\":\"kind.mch\",\"verdict\":\"different\",\"score\":80,\"states\":2,\"counterexample\":[97],"
              "\"acceptedBy\":\"reference\",\"wrong\":0.4166666666666667,\"hint\":{\"state\":1,\"kind\":\"accept\"},\"reason\":null,\"extraSymbols\":[]},"
              "{\"file\":\"target.mch\",\"verdict\":\"different\",\"score\":80,\"states\":2,\"counterexample\":[97],"
              "\"acceptedBy\":\"reference\",\"wrong\":0.4166666666666667,\"hint\":{\"state\":0,\"symbol\":97,\"target\":1},\"reason\":null,\"extraSymbols\":[]},"
              "{\"file\":\"none.mch\",\"verdict\":\"unusable\",\"score\":0,\"states\":null,\"counterexample\":null,"
              "\"acceptedBy\":null,\"wrong\":null,\"hint\":null,\"reason\":\"The file does not exist.\",\"extraSymbols\":[]}]\n");
}

// A submission over a-z with else transitions (as the first steps advise)
// is judged on the task's sentences and told the symbols it adds; the
// empty sentence prints as the window shows it; a file name that is not
// UTF-8 keeps the JSON valid and is given back by its bytes.
TEST_F(TaskCliTest, ExtraSymbolsEmptySentenceAndFileNamesThatAreNotUtf8) {
    SaveTask();
    const TSketch Wide{"abcdefghijklmnopqrstuvwxyz",
                       {{0, 0, skNormal, {{1, "a", false}, {0, "", true}}}, {200, 0, skAccept, {{1, "", true}}}}};
    const TSketch All{"ab", {{0, 0, skAccept, {{0, "ab", false}}}}};
    Save("wide.mch", Wide);
    Save("all.mch", All);
    Save("b\xff.mch", ContainsA);
    Save("ref.mch", ContainsA);
    TCliRun R = Run({"grade", "--task", "t.task", "wide.mch", "all.mch"});
    // all.mch accepts everything, so it errs on the empty sentence, b and bb: (1 + 1/2 + 1/4) / 3
    // = 58.3%, and 70 * 0.417 rounds to 29. The mean is taken of the rounded scores: (100 + 29) /
    // 2 = 64.5.
    EXPECT_EQ(R.Out,
              "wide.mch: 100 equivalent; also reads c-z, outside the task's alphabet\n"
              "all.mch: 29 different: \xCE\xB5 (accepted by submission); wrong on 58.3% up to length 2\n"
              "1 equivalent, 1 different, 0 unusable, mean score 64.5\n");
    R = Run({"grade", "--task", "t.task", "--json", "wide.mch", "b\xff.mch"});
    std::string Codes;
    for (int C = 'c'; C <= 'z'; ++C) Codes += (Codes.empty() ? "" : ",") + std::to_string(C);
    EXPECT_NE(R.Out.find("\"reason\":null,\"extraSymbols\":[" + Codes + "]}"), std::string::npos) << R.Out;
    // The byte 255 cannot stand in UTF-8, so the name shows the replacement character and
    // fileBytes holds the exact bytes. Plain names get no such field, as JsonHoldsEveryField
    // shows.
    EXPECT_NE(R.Out.find("{\"file\":\"b\xEF\xBF\xBD.mch\",\"fileBytes\":[98,255,46,109,99,104],\"verdict\":\"equivalent\""),
              std::string::npos) << R.Out;

    // Without --task the first file is the reference, and there is a verdict but no score.
    R = Run({"grade", "ref.mch", "all.mch"});
    EXPECT_TRUE(R.Out.starts_with("all.mch: different: \xCE\xB5 (accepted by submission)\n")) << R.Out;
    R = Run({"grade", "--json", "all.mch", "b\xff.mch"});
    EXPECT_NE(R.Out.find("{\"file\":\"b\xEF\xBF\xBD.mch\",\"fileBytes\":[98,255,46,109,99,104],\"verdict\":\"different\""),
              std::string::npos) << R.Out;
}

}  // namespace
