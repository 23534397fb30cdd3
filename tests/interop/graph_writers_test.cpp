// The DOT and TikZ writers: the sample machine against golden files, the
// spelling of every kind of symbol, and the choices that follow the drawing
// (kinds, first-state arrow, loops, hidden labels, else transitions).
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "interop/dot_writer.h"
#include "interop/label_pieces.h"
#include "interop/tikz_writer.h"
#include "model/symbol_text.h"
#include "tests/interop/interop_test_support.h"

using namespace interop_test;

namespace {

// Binary mode keeps line ends as they are, so the golden files are compared byte for byte. A file
// that cannot be opened gives an empty string, and the comparison then fails.
std::string ReadData(const std::string& Name) {
    std::ifstream In(std::string(VOSTREL_TEST_DATA) + "/" + Name, std::ios::binary);
    std::stringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str();
}

// The quoted label of the one transition q0 -> q1 in a DOT text.
std::string DotLabel(const std::string& Dot) {
    // Fits a plain labelled transition, where the closing quote is followed at once by a bracket;
    // an else transition has style=dashed in between.
    const std::string Start = "q0 -> q1 [label=\"";
    auto At = Dot.find(Start);
    if (At == std::string::npos) return "<none>";
    At += Start.size();
    auto End = Dot.find("\"]", At);
    return Dot.substr(At, End - At);
}

// The node text of the one transition in a TikZ text.
std::string TikzLabel(const std::string& Tikz) {
    // The end is sought as "} (q1)" and not as a bare brace, because labels hold braces of their
    // own, as in \textbackslash{}.
    const std::string Start = "node[symbols] {";
    auto At = Tikz.find(Start);
    if (At == std::string::npos) return "<none>";
    At += Start.size();
    auto End = Tikz.find("} (q1)", At);
    return Tikz.substr(At, End - At);
}

}  // namespace

TEST(GraphWriters, SampleMachineMatchesGoldenFiles) {
    auto Machine = LoadSample();
    ASSERT_TRUE(Machine);
    EXPECT_EQ(MachineToDot(*Machine, true), ReadData("sample_machine.dot"));
    EXPECT_EQ(MachineToTikz(*Machine, true), ReadData("sample_machine.tex"));
}

TEST(GraphWriters, SymbolsAreSpeltAndEscapedForEachFormat) {
    struct TCase {
        std::string Symbols;
        bool Compact;
        std::string Dot, Tikz;
    };
    // Symbols come out in code order, so $#%_ is expected as #$%_. bcdefg shrinks to its two ends
    // and an en dash, unless Compact is false. Bytes with no printable ASCII form are spelt as \x
    // and two hex digits, and DOT doubles that backslash. The zero byte is built with
    // std::string(1, '\0') because a string made from a literal would end before it.
    const TCase Cases[] = {
        {"ab", true, "ab", "ab"},
        {"bcdefg", true, "b\xE2\x80\x93g", "b\\textnormal{\\textendash}g"},
        {"bcdefg", false, "bcdefg", "bcdefg"},
        {"+,-", true, "+\xE2\x80\x93-", "+\\textnormal{\\textendash}{-}"},
        {"\"", true, "\\\"", "\""},
        {"\\", true, "\\\\", "\\textbackslash{}"},
        {"&", true, "&amp;", "\\&"},
        {"{}", true, "{}", "\\{\\}"},
        {"$#%_", false, "#$%_", "\\#\\$\\%\\_"},
        {"~^", true, "^~", "\\textasciicircum{}\\textasciitilde{}"},
        {"<>|", true, "<>|", "\\textless{}\\textgreater{}\\textbar{}"},
        {" ", true, " ", "\\ "},
        {"\n", true, "\\\\x0A", "\\textbackslash{}x0A"},
        {std::string(1, '\0'), true, "\\\\x00", "\\textbackslash{}x00"},
        {"\x7F\xE9", true, "\\\\x7F\\\\xE9", "\\textbackslash{}x7F\\textbackslash{}xE9"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Symbols);
        auto Machine = OneLabel(Case.Symbols, Case.Symbols);
        EXPECT_EQ(DotLabel(MachineToDot(*Machine, Case.Compact)), Case.Dot);
        EXPECT_EQ(TikzLabel(MachineToTikz(*Machine, Case.Compact)), Case.Tikz);
    }
}

TEST(GraphWriters, LabelPiecesFollowTheDrawnCompactLabel) {
    for (const char* Symbols : {"a", "ab", "abc", "abdefxyz", "0123456789az", "acegi"}) {
        auto Machine = OneLabel(Symbols, Symbols);
        std::string Joined;
        // First equals Last for a single symbol; otherwise the piece is a run and gets a dash.
        // Joined this way the pieces must give CompactSymbolText, so that exported labels and that
        // text are shortened alike.
        for (const TLabelPiece& Piece : LabelPieces(*Machine->Transitions[0], Machine->Alphabet, true)) {
            Joined += static_cast<char>(Piece.First);
            if (Piece.Last != Piece.First) Joined += "\xE2\x80\x93" + std::string(1, static_cast<char>(Piece.Last));
        }
        EXPECT_EQ(Joined, CompactSymbolText(TSymbolSet::FromText(Symbols))) << Symbols;
    }
}

TEST(GraphWriters, KindsFirstStateElseAndHiddenLabels) {
    TMachine Machine(TSymbolSet::FromText("abc"), nullptr);
    TState* Q0 = AddState(Machine, 0, 0);
    TState* Q1 = AddState(Machine, 100, 0, skAccept);
    TState* Q2 = AddState(Machine, 200, 0, skAcceptAndEnd);
    TState* Q3 = AddState(Machine, 300, 100, skFailAndEnd);
    AddTransition(Machine, Q0, Q1, "a");
    AddTransition(Machine, Q0, Q2, "", ekElse);  // takes b and c
    AddTransition(Machine, Q1, Q3, "c")->ShowLabel = false;
    AddTransition(Machine, Q3, Q1, "b");

    const std::string Dot = MachineToDot(Machine, true);
    EXPECT_NE(Dot.find("start [shape=point, style=invis"), std::string::npos);
    EXPECT_NE(Dot.find("start -> q0;"), std::string::npos);
    EXPECT_NE(Dot.find("q0 [label=\"q0\", shape=circle]"), std::string::npos);
    EXPECT_NE(Dot.find("q1 [label=\"q1\", shape=doublecircle]"), std::string::npos);
    EXPECT_NE(Dot.find("q2 [label=\"q2\", shape=doublecircle, style=\"filled,bold\""), std::string::npos);
    EXPECT_NE(Dot.find("q3 [label=\"q3\", shape=circle, style=\"filled,bold\""), std::string::npos);
    // The else transition was added with no symbols; bc is what the a transition leaves over of
    // abc.
    EXPECT_NE(Dot.find("q0 -> q2 [label=\"bc\", style=dashed];"), std::string::npos);
    // The semicolon directly after q3 shows that a hidden label leaves no attribute behind.
    EXPECT_NE(Dot.find("q1 -> q3;"), std::string::npos);

    const std::string Tikz = MachineToTikz(Machine, true);
    // Positions are divided by 50 and y is turned over, since TikZ counts y upwards: q0 at (0, 0)
    // becomes (0.00, 2.00), and q3 at (300, 100) becomes (6.00, 0.00).
    EXPECT_NE(Tikz.find("\\node[state, initial, initial where=above] (q0) at (0.00, 2.00) {$q_{0}$};"),
              std::string::npos);
    EXPECT_NE(Tikz.find("\\node[state, accepting] (q1) at (2.00, 2.00)"), std::string::npos);
    EXPECT_NE(Tikz.find("\\node[state, accept and end] (q2) at (4.00, 2.00)"), std::string::npos);
    EXPECT_NE(Tikz.find("\\node[state, fail and end] (q3) at (6.00, 0.00)"), std::string::npos);
    EXPECT_NE(Tikz.find("(q0) edge[dashed] node[symbols] {bc} (q2)"), std::string::npos);
    // q1 and q3 are joined in both directions, so both edges bend and do not cover each other; the
    // edge from q0 to q2 has no partner and no bend.
    EXPECT_NE(Tikz.find("(q1) edge[bend left=15] (q3)"), std::string::npos);
    EXPECT_NE(Tikz.find("(q3) edge[bend left=15] node[symbols] {b} (q1)"), std::string::npos);
}

TEST(GraphWriters, LoopsAndTheFirstArrowTakeTheNearestSide) {
    // A loop's circle is centred 45 degrees anticlockwise of its angle.
    const std::pair<double, const char*> Loops[] = {{45, "above"}, {0, "above"}, {135, "right"},
                                                    {225, "below"}, {315, "left"}, {-45, "left"},
                                                    {405, "above"}, {89, "above"}, {91, "right"}};
    // Angles run clockwise from straight up and may lie outside 0 to 360. With the 45 degrees
    // taken off, 89 gives 44 and is still above, while 91 gives 46 and is nearest to right. 0
    // gives -45, halfway between left and above, and above is expected. 405 is the same as 45.
    for (auto [Angle, Side] : Loops) {
        TMachine Machine(TSymbolSet::FromText("a"), nullptr);
        TState* Q = AddState(Machine, 0, 0);
        AddTransition(Machine, Q, Q, "a")->Angle = Angle;
        EXPECT_NE(MachineToTikz(Machine, true).find(std::string("(q0) edge[loop ") + Side + "] node"),
                  std::string::npos)
            << Angle;
    }
    // The arrow's angle is used without that shift: 300 is 30 degrees from left (270) and 60 from
    // above, and -30 is 30 from above.
    const std::pair<double, const char*> Arrows[] = {{0, "above"}, {90, "right"}, {180, "below"},
                                                     {270, "left"}, {-30, "above"}, {300, "left"}};
    for (auto [Angle, Side] : Arrows) {
        TMachine Machine(TSymbolSet::FromText("a"), nullptr);
        AddState(Machine, 0, 0);
        Machine.FirstStateArrowAngle = Angle;
        EXPECT_NE(MachineToTikz(Machine, true).find(std::string("initial where=") + Side + "]"), std::string::npos)
            << Angle;
    }
}

TEST(GraphWriters, EmptyMachineIsAnEmptyGraph) {
    TMachine Machine(TSymbolSet::FromText("a"), nullptr);
    // With no states there is no start point either, but both writers must still close what they
    // open.
    EXPECT_EQ(MachineToDot(Machine, true), "digraph machine {\n  rankdir=LR;\n}\n");
    const std::string Tikz = MachineToTikz(Machine, true);
    EXPECT_EQ(Tikz.find("\\node"), std::string::npos);
    EXPECT_EQ(Tikz.find("\\path"), std::string::npos);
    EXPECT_NE(Tikz.find("\\end{tikzpicture}"), std::string::npos);
}
