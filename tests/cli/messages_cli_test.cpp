// The error paths of every command, in both languages: each message is a
// text, never a translation key nor a "#placeholder#" left unfilled, and a
// machine's fault is captioned by the work the command does.
#include <map>
#include <regex>

#include "tests/cli/cli_machines.h"
#include "tests/cli/cli_process.h"

#include "model/machine_records.h"
#include "tests/model/model_test_support.h"

namespace {

namespace fs = std::filesystem;

// The parameter: the language file the tool reads as its English texts.
class MessagesCliTest : public TCliFolder, public ::testing::WithParamInterface<std::string> {
protected:
    MessagesCliTest() { InFolder = true; }
    void SetUp() override {
        TCliFolder::SetUp();
        // A copy of the tool whose texts are the language's under test.
        const fs::path Tool = Dir / "tool";
        fs::create_directories(Tool);
        for (const char* Name : {"vostrel-cli", "vostrel-cli-convert"})
            fs::copy_file(fs::path(VOSTREL_RUNTIME_DIR) / Name, Tool / Name);
        fs::copy(fs::path(VOSTREL_RUNTIME_DIR) / "language", Tool / "language", fs::copy_options::recursive);
        if (GetParam() != "en")
            fs::copy_file(Tool / "language" / (GetParam() + ".lng"), Tool / "language" / "en.lng",
                          fs::copy_options::overwrite_existing);
        Program = (Tool / "vostrel-cli").string();
    }
    void Save(const std::string& Name, const TSketch& Sketch) { WriteFile(Name, SerializeMachine(*Sketch.Build())); }
};

TEST_P(MessagesCliTest, EveryErrorPathSaysItInWords) {
    Save("a.mch", ContainsA);
    Save("inc.mch", Incomplete);
    WriteFile("junk.mch", std::string("\x1c\0\0\0ZEM MACHINE FILE VERSION 1.0\x01\0\xff\xff\xff\x7f", 38));
    WriteFile("empty.mch", "");
    WriteFile("t.tests", "+ a\n");
    WriteFile("bad.tests", "+ a\n+b\n");
    const std::string Head = "vostrel-task 1\ntitle: T\nalphabet: ab\n";
    WriteFile("ok.task", Head + "regex: .*a.*\ntext:\n");
    WriteFile("repeat.task", Head + "regex: a{2,1}\ntext:\n");
    WriteFile("outside.task", Head + "regex: c\ntext:\n");
    // The reference needs more states than a task's reference may have.
    WriteFile("large.task", Head + "regex: (a|b)*a(a|b){17}\ntext:\n");

    const std::vector<std::vector<std::string>> Runs = {
        {"test", "missing.mch", "a"},
        {"test", "junk.mch", "a"},
        {"test", "inc.mch", "a"},
        {"info", "empty.mch"},
        {"check", "inc.mch", "t.tests"},
        {"check", "a.mch", "bad.tests"},
        {"check", "a.mch", "missing.tests"},
        {"check", "a.mch", "t.tests", "--junit", "no/r.xml"},
        {"words", "inc.mch"},
        {"equiv", "a.mch", "inc.mch"},
        {"minimize", "inc.mch", "o.mch"},
        {"minimize", "a.mch", "no/o.mch"},
        {"grade", "inc.mch", "a.mch"},
        {"grade", "a.mch", "inc.mch", "junk.mch", "missing.mch", "empty.mch"},
        {"grade", "--task", "repeat.task", "a.mch"},
        {"grade", "--task", "ok.task", "inc.mch", "junk.mch", "missing.mch", "empty.mch"},
        {"task", "check", "repeat.task"},
        {"task", "check", "outside.task"},
        {"task", "check", "large.task"},
        {"task", "check", "missing.task"},
        {"convert", "missing.mch", "o.svg"},
        {"convert", "junk.mch", "o.dot"},
        {"convert", "a.mch", "no/o.dot"},
        {"convert", "a.mch", "o.png"},  // the tool's copy has no pictures beside it
        {"convert", "a.mch", "o.xyz"},
        {"regex", "a{2,1}", "o.mch"},
        {"regex", "--max-states", "1", "(a|b)*a", "o.mch"},
        {"regex", "--alphabet", "z-a", "a", "o.mch"},
        {"regex", ".", "o.mch"},
        {"regex", "a", "no/o.mch"},
        {"to-regex", "inc.mch"},
        {"to-regex", "junk.mch"},
        {"complement", "inc.mch", "o.mch"},
        {"complement", "a.mch", "no/o.mch"},
        {"combine", "union", "a.mch", "inc.mch", "o.mch"},
        {"combine", "union", "a.mch", "a.mch", "no/o.mch"},
        {"layout", "junk.mch", "o.mch"},
        {"layout", "a.mch", "no/o.mch"},
    };
    // A key is lower-case words joined by "_"; a placeholder is a word between "#".
    const std::regex Key("[a-z]+(_[a-z]+)+"), Placeholder("#[a-z]+#");
    std::map<std::string, std::string> Errors;  // by command line
    for (const auto& Args : Runs) {
        std::string Line;
        for (const auto& A : Args) Line += (Line.empty() ? "" : " ") + A;
        SCOPED_TRACE(Line);
        const TCliRun R = Run(Args);
        Errors[Line] = R.Err;
        EXPECT_NE(R.Status, 0);
        EXPECT_NE(R.Out + R.Err, "");
        for (const std::string& Said : {R.Out, R.Err}) {
            EXPECT_FALSE(std::regex_search(Said, Key)) << Said;
            EXPECT_FALSE(std::regex_search(Said, Placeholder)) << Said;
        }
        if (Args[0] != "grade" && Args[0] != "task" && Args[0] != "check") {
            EXPECT_EQ(R.Out, "");
        }
    }

    // The state limit is named.
    EXPECT_NE(Errors["task check large.task"].find("100000"), std::string::npos);
    // A set operation on an incomplete machine is captioned by the operation,
    // as the window captions it, not as a sentence test.
    if (GetParam() == "en") {
        EXPECT_TRUE(Errors["complement inc.mch o.mch"].starts_with("Complement: The machine is incomplete"));
        EXPECT_TRUE(Errors["combine union a.mch inc.mch o.mch"].starts_with("Combine machines: The machine is incomplete"));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, MessagesCliTest, ::testing::Values("en", "default"),
                         [](const auto& Info) { return Info.param == "en" ? "English" : "Slovak"; });

}  // namespace
