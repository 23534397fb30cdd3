// vostrel-cli convert as a separate process: every output format from the
// sample machine, pictures without a display, and refusals that leave the
// output as it was and no temporary file behind.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "model/machine.h"
#include "tests/cli/cli_process.h"

namespace {

// The path always contains a slash, which RefusalsLeaveTheOutputAsItWas uses to tell it from names
// that belong in Dir.
const std::string Sample = std::string(VOSTREL_TEST_DATA) + "/sample_machine.mch";

class ConvertCli : public TCliFolder {
protected:
    // PNG width and height from its header.
    static std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& Bytes) {
        // A PNG starts with an 8-byte signature, then the length and name of the header chunk, 4
        // bytes each, so the width lies at byte 16 and the height at 20. Anything shorter than 24
        // bytes or with another signature gives {0, 0}, which callers treat as "not a PNG".
        if (Bytes.size() < 24 || Bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
        const auto Word = [&Bytes](std::size_t At) {
            std::uint32_t V = 0;
            // The numbers are stored with the highest byte first: 00 00 01 2C gives 300. The cast
            // matters, as a byte of 0x80 or more in a signed char would turn negative and fill the
            // upper bits.
            for (std::size_t I = 0; I < 4; ++I) V = V << 8 | static_cast<unsigned char>(Bytes[At + I]);
            return V;
        };
        return {Word(16), Word(20)};
    }

    // Names in the folder other than the tool's own stdin, stdout, stderr.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(Dir)) {
            const std::string Name = Entry.path().filename().string();
            if (Name != "stdin" && Name != "stdout" && Name != "stderr") Names.push_back(Name);
        }
        return Names;
    }
};

class TSilentReport : public TFileReport {
public:
    // Messages are dropped; the tests using this report check the result of SaveToFile instead.
    void ShowError(const std::string&, const std::string&) override {}
};

}  // namespace

TEST_F(ConvertCli, WritesEveryFormat) {
    // The extension of the output name alone selects the format.
    for (const char* Name : {"copy.mch", "graph.dot", "picture.tex", "picture.svg", "picture.png", "picture.pdf"}) {
        SCOPED_TRACE(Name);
        const TCliRun R = Run({"convert", Sample, (Dir / Name).string()});
        EXPECT_EQ(R.Status, 0);
        EXPECT_EQ(R.Err, "");
        EXPECT_EQ(R.Out, "");
    }
    // The copy is compared by its content as "info" prints it, which does not demand the same
    // bytes as the sample.
    EXPECT_EQ(Run({"info", "--json", (Dir / "copy.mch").string()}).Out, Run({"info", "--json", Sample}).Out);
    // The two text formats must match the stored files exactly, while the SVG, PDF and PNG are
    // checked just for the marks of their format.
    EXPECT_EQ(ReadFile(Dir / "graph.dot"), ReadFile(std::string(VOSTREL_TEST_DATA) + "/sample_machine.dot"));
    EXPECT_EQ(ReadFile(Dir / "picture.tex"), ReadFile(std::string(VOSTREL_TEST_DATA) + "/sample_machine.tex"));
    const std::string Svg = ReadFile(Dir / "picture.svg");
    EXPECT_NE(Svg.find("<svg"), std::string::npos);
    EXPECT_NE(Svg.find("</svg>"), std::string::npos);
    EXPECT_EQ(ReadFile(Dir / "picture.pdf").substr(0, 5), "%PDF-");
    // PngSize gives a width of 0 for anything it does not recognise, so this checks the signature
    // as well.
    EXPECT_NE(PngSize(ReadFile(Dir / "picture.png")).first, 0u);
}

TEST_F(ConvertCli, PicturesNeedNoDisplayAndTakeTheScale) {
    // Neither a platform nor a display: the tool chooses the offscreen one.
    std::optional<std::string> Platform, Display;
    // The values are copied because the pointer from getenv may no longer be valid once the
    // environment changes. The optional keeps "not set" apart from "set to nothing".
    if (const char* V = std::getenv("QT_QPA_PLATFORM")) Platform = V;
    if (const char* V = std::getenv("DISPLAY")) Display = V;
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("DISPLAY");
    // The tool inherits the environment of this process, so both runs must lie between removing
    // the variables and putting them back.
    const TCliRun One = Run({"convert", Sample, (Dir / "one.png").string()});
    const TCliRun Four = Run({"convert", "--scale", "4", "--transparent", Sample, (Dir / "four.png").string()});
    // Restored before the first ASSERT, which would leave the test at once and let later tests run
    // without the variables.
    if (Platform) ::setenv("QT_QPA_PLATFORM", Platform->c_str(), 1);
    if (Display) ::setenv("DISPLAY", Display->c_str(), 1);

    ASSERT_EQ(One.Status, 0) << One.Err;
    ASSERT_EQ(Four.Status, 0) << Four.Err;
    const auto [W1, H1] = PngSize(ReadFile(Dir / "one.png"));
    const auto [W4, H4] = PngSize(ReadFile(Dir / "four.png"));
    EXPECT_GT(W1, 100u);
    EXPECT_GT(H1, 100u);
    // The first run gave no scale, so the default must be 1; a picture 250 wide becomes exactly
    // 1000. The --transparent option of the second run must not change the size.
    EXPECT_EQ(W4, 4 * W1);
    EXPECT_EQ(H4, 4 * H1);
}

// Pictures in the window's looks and with its state numbers.
TEST_F(ConvertCli, PicturesTakeTheLookAndTheStateNumbers) {
    const std::string Plain = (Dir / "plain.svg").string(), Dark = (Dir / "dark.svg").string();
    ASSERT_EQ(Run({"convert", Sample, Plain}).Status, 0);
    const TCliRun R = Run({"convert", "--look", "dark", "--state-numbers", Sample, Dark});
    ASSERT_EQ(R.Status, 0) << R.Err;
    // The angle brackets make this a search for the whole content of an SVG text element, so "q0"
    // inside an attribute or a longer label does not count.
    EXPECT_EQ(ReadFile(Plain).find(">q0<"), std::string::npos);
    const std::string Svg = ReadFile(Dark);
    EXPECT_NE(Svg.find(">q0<"), std::string::npos);
    EXPECT_NE(Svg.find("#1e222a"), std::string::npos);  // the dark background
    // An <image> element would mean that pixels were embedded instead of drawn shapes.
    EXPECT_EQ(Svg.find("<image"), std::string::npos);
    const TCliRun Bad = Run({"convert", "--look", "pink", Sample, (Dir / "bad.svg").string()});
    EXPECT_EQ(Bad.Status, 2);
    EXPECT_NE(Bad.Err.find("--look takes classic, modern or dark"), std::string::npos) << Bad.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "bad.svg"));
}

TEST_F(ConvertCli, RefusalsLeaveTheOutputAsItWas) {
    WriteFile("junk.mch", "not a machine");
    {
        // Two states a million units apart: no picture of that.
        TMachine Far(TSymbolSet::FromText("a"), nullptr);
        // The states are appended directly and get no transitions; saving accepts such a machine,
        // and its mere width is what the pictures are refused for.
        Far.States.push_back(std::make_unique<TState>(0, 0, nullptr));
        Far.States.push_back(std::make_unique<TState>(1'000'000, 0, nullptr));
        TSilentReport Report;
        ASSERT_TRUE(Far.SaveToFile((Dir / "far.mch").string(), Report));
    }
    // Out names the file in Dir that receives old contents before the run. It need not be among
    // the arguments: the last case gives no output at all, and out.png must still be untouched.
    struct TCase {
        std::vector<std::string> Args;
        std::string Out;
    };
    const std::string Old = "old contents";
    const TCase Cases[] = {
        {{"convert", Sample, "out.txt"}, "out.txt"},
        {{"convert", Sample, "out"}, "out"},
        {{"convert", "junk.mch", "out.dot"}, "out.dot"},
        {{"convert", "missing.mch", "out.png"}, "out.png"},
        {{"convert", "far.mch", "out.png"}, "out.png"},
        {{"convert", "far.mch", "out.svg"}, "out.svg"},
        {{"convert", Sample + ".txt", "out.mch"}, "out.mch"},
        {{"convert", "--scale", "3", Sample, "out.png"}, "out.png"},
        {{"convert", Sample}, "out.png"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Args.back());
        std::vector<std::string> Args = Case.Args;
        // Names with a dot and no slash become paths in Dir. Options and their values, such as
        // "--scale" and "3", hold no dot and pass unchanged, and so does the sample with its
        // slashes.
        for (auto& A : Args)
            if (A.find('/') == std::string::npos && A.find('.') != std::string::npos) A = (Dir / A).string();
        WriteFile(Case.Out, Old);
        const TCliRun R = Run(Args);
        EXPECT_EQ(R.Status, 2);
        EXPECT_NE(R.Err, "");
        EXPECT_EQ(ReadFile(Dir / Case.Out), Old);
        // Removed in each round so that the check after the loop sees just what the tool itself
        // left behind.
        std::filesystem::remove(Dir / Case.Out);
    }
    std::vector<std::string> Left = Leftovers();
    std::erase(Left, "junk.mch");
    std::erase(Left, "far.mch");
    // front() is evaluated only when the check fails, that is, when there is an element to show.
    EXPECT_TRUE(Left.empty()) << Left.front();
}

TEST_F(ConvertCli, ATooLargeDrawingIsRefusedWithItsRealSize) {
    TMachine Wide(TSymbolSet::FromText("a"), nullptr);
    // The states lie 4,000,000,000 units apart, more than the 2,147,483,647 a 32-bit int can hold,
    // so the width must be computed in a wider type. The expected text stops after "40000", which
    // leaves the last digits, where a margin would show, open.
    Wide.States.push_back(std::make_unique<TState>(-2'000'000'000, 0, nullptr));
    Wide.States.push_back(std::make_unique<TState>(2'000'000'000, 0, nullptr));
    TSilentReport Report;
    ASSERT_TRUE(Wide.SaveToFile((Dir / "wide.mch").string(), Report));
    const TCliRun R = Run({"convert", (Dir / "wide.mch").string(), (Dir / "wide.svg").string()});
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("too large for a picture (40000"), std::string::npos) << R.Err;
}

TEST_F(ConvertCli, AutomatonXmlInAndOut) {
    // Nondeterministic: the second symbol from the end is an a.
    WriteFile("nfa.jff",
              "<?xml version=\"1.0\"?><structure><type>fa</type><automaton>"
              "<state id=\"0\"><x>0</x><y>0</y><initial/></state><state id=\"1\"><x>100</x><y>0</y></state>"
              "<state id=\"2\"><x>200</x><y>0</y><final/></state>"
              "<transition><from>0</from><to>0</to><read>a</read></transition>"
              "<transition><from>0</from><to>0</to><read>b</read></transition>"
              "<transition><from>0</from><to>1</to><read>a</read></transition>"
              "<transition><from>1</from><to>2</to><read>a</read></transition>"
              "<transition><from>1</from><to>2</to><read>b</read></transition>"
              "</automaton></structure>");
    // State 0 has two moves for a, so the reader must turn the automaton into a deterministic
    // machine before it can be saved as .mch.
    ASSERT_EQ(Run({"convert", (Dir / "nfa.jff").string(), (Dir / "dfa.mch").string()}).Status, 0);
    // Words come shortest first, then in symbol order. Of length 2 there are aa and ab, and of
    // length 3 aaa and aab come before baa and bab, so the count of 4 ends there.
    EXPECT_EQ(Run({"words", "--count", "4", (Dir / "dfa.mch").string()}).Out, "aa\nab\naaa\naab\n");
    ASSERT_EQ(Run({"convert", Sample, (Dir / "sample.jff").string()}).Status, 0);
    ASSERT_EQ(Run({"convert", (Dir / "sample.jff").string(), (Dir / "back.mch").string()}).Status, 0);
    // The language is kept (the reader's tests compare it); here the file loads.
    EXPECT_EQ(Run({"info", (Dir / "back.mch").string()}).Status, 0);

    // The type is what gets this refused: the message must name finite automata rather than report
    // a damaged file.
    WriteFile("pda.jff", "<structure><type>pda</type></structure>");
    const TCliRun R = Run({"convert", (Dir / "pda.jff").string(), (Dir / "x.mch").string()});
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err.find("only finite automata"), std::string::npos) << R.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / "x.mch"));
}

TEST_F(ConvertCli, OutputIntoAMissingFolderFails) {
    const TCliRun R = Run({"convert", Sample, (Dir / "no" / "such.dot").string()});
    EXPECT_EQ(R.Status, 2);
    EXPECT_NE(R.Err, "");
    // The missing folder must not be created on the way to the failure.
    EXPECT_FALSE(std::filesystem::exists(Dir / "no"));
}

TEST_F(ConvertCli, HelpNamesTheCommand) {
    EXPECT_NE(Run({"--help"}).Out.find("vostrel-cli convert"), std::string::npos);
}

TEST_F(ConvertCli, WithoutItsConverterBesideItConvertFailsAndTheOtherCommandsWork) {
    // A copy of the tool with its texts but without vostrel-cli-convert.
    namespace fs = std::filesystem;
    const fs::path Alone = Dir / "alone";
    // The folder has to exist first, since copy_file does not create the one it copies into.
    fs::create_directories(Alone);
    fs::copy_file(fs::path(VOSTREL_RUNTIME_DIR) / "vostrel-cli", Alone / "vostrel-cli");
    fs::copy(fs::path(VOSTREL_RUNTIME_DIR) / "language", Alone / "language", fs::copy_options::recursive);
    // The runs from here on start the copy, which looks for its converter beside itself and finds
    // none.
    Program = (Alone / "vostrel-cli").string();
    const TCliRun Convert = Run({"convert", Sample, (Dir / "out.svg").string()});
    EXPECT_EQ(Convert.Status, 2);
    EXPECT_NE(Convert.Err.find("vostrel-cli-convert could not be started"), std::string::npos) << Convert.Err;
    EXPECT_FALSE(fs::exists(Dir / "out.svg"));
    // "info" needs no converter, so the same lone copy still handles it.
    EXPECT_EQ(Run({"info", Sample}).Status, 0);
}
