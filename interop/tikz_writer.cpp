/*
 * Turns a machine into LaTeX text in one pass over its states and one over its transitions. The
 * state pass finds the drawing's corner and gives each state the name q plus its position in
 * Machine.States; the transition pass finds those names again through a map keyed by state
 * address. Edges gather in their own string, so the path command is written only when there is
 * something to draw.
 */
#include "interop/tikz_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <utility>

#include "interop/label_pieces.h"

namespace {

constexpr double UnitsPerCentimetre = 50.0;
// Indexed by the result of NearestSide and LoopSide, so the order must stay 0 above, 1 right, 2
// below, 3 left.
const char* const SideNames[] = {"above", "right", "below", "left"};

// A coordinate in centimetres with two decimals, whatever the locale.
std::string Centimetres(double Units) {
    // Rounded to hundredths before printing: 33 units give 0.66.
    double V = std::nearbyint(Units / UnitsPerCentimetre * 100.0) / 100.0;
    if (V == 0) V = 0;  // no "-0.00"
    char Buffer[64];
    auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, V, std::chars_format::fixed, 2);
    return Error == std::errc() ? std::string(Buffer, End) : std::string("0.00");
}

// One symbol as LaTeX text (typewriter font). The characters TeX treats
// specially are escaped; those that form ligatures are braced so that a
// "-" next to the range dash stays a hyphen.
void AppendTexSymbol(std::string& Out, unsigned char Symbol) {
    if (!IsPlainSymbol(Symbol)) {
        char Hex[32];
        std::snprintf(Hex, sizeof Hex, "\\textbackslash{}x%02X", Symbol);
        Out += Hex;
        return;
    }
    switch (Symbol) {
        // The empty braces end the command name; without them a letter that follows would be read
        // as part of it.
        case '\\': Out += "\\textbackslash{}"; break;
        case '{': Out += "\\{"; break;
        case '}': Out += "\\}"; break;
        case '$': Out += "\\$"; break;
        case '&': Out += "\\&"; break;
        case '#': Out += "\\#"; break;
        case '%': Out += "\\%"; break;
        case '_': Out += "\\_"; break;
        case '~': Out += "\\textasciitilde{}"; break;
        case '^': Out += "\\textasciicircum{}"; break;
        case '<': Out += "\\textless{}"; break;
        case '>': Out += "\\textgreater{}"; break;
        case '|': Out += "\\textbar{}"; break;
        // A control space, since TeX merges a run of ordinary spaces into one.
        case ' ': Out += "\\ "; break;
        case '-': case '\'': case '`': case '!': case '?': case ',':
            Out += '{';
            Out += static_cast<char>(Symbol);
            Out += '}';
            break;
        default: Out += static_cast<char>(Symbol);
    }
}

// The range dash in the text font: the typewriter font of the classic
// encoding has no dash and shows a brace in its place.
std::string TexLabel(const TTransition& Transition, const TSymbolSet& Alphabet, bool Compact) {
    return RunsText(LabelPieces(Transition, Alphabet, Compact), "\\textnormal{\\textendash}", AppendTexSymbol);
}

// Each result starts with a comma because it continues an option list that already holds "state".
const char* KindStyle(TStateKind Kind) {
    switch (Kind) {
        case skAccept: return ", accepting";
        case skAcceptAndEnd: return ", accept and end";
        case skFailAndEnd: return ", fail and end";
        case skNormal: break;
    }
    return "";
}

}  // namespace

// An angle of 135 becomes 90, the right side; angles under 45 reach NearestSide as negative
// numbers.
int LoopSide(double Angle) { return NearestSide(Angle - 45.0); }

std::string MachineToTikz(const TMachine& Machine, bool Compact) {
    // Held to the end: the maps below keep raw state pointers.
    TMachineGuard Guard(MachineLock());
    std::unordered_map<const TState*, std::size_t> Index;
    double MinX = 0, MaxY = 0;
    for (std::size_t I = 0; I < Machine.States.size(); ++I) {
        const TState& State = *Machine.States[I];
        Index.emplace(&State, I);
        // The first state seeds both extremes, otherwise the initial 0 would count as a point of
        // the drawing.
        MinX = I == 0 ? State.X : std::min(MinX, double(State.X));
        MaxY = I == 0 ? State.Y : std::max(MaxY, double(State.Y));
    }

    std::string Out =
        "% Needs \\usetikzlibrary{automata, arrows.meta} in the preamble.\n"
        "\\begin{tikzpicture}[>={Stealth[round]}, shorten >=1pt, auto, semithick,\n"
        "    every state/.append style={minimum size=8mm, inner sep=1pt},\n"
        "    initial text=,\n"
        "    accept and end/.style={accepting, fill=green!20, very thick},\n"
        "    fail and end/.style={fill=red!20, very thick},\n"
        "    symbols/.style={font=\\ttfamily\\small}]\n";
    for (std::size_t I = 0; I < Machine.States.size(); ++I) {
        const TState& State = *Machine.States[I];
        const std::string Name = std::to_string(I);
        Out += "  \\node[state";
        if (I == 0) Out += std::string(", initial, initial where=") + SideNames[NearestSide(Machine.FirstStateArrowAngle)];
        Out += KindStyle(State.Kind);
        // With states at (100, 300) and (300, 200), MinX is 100 and MaxY 300, so they land at
        // (0.00, 0.00) and (4.00, 2.00).
        Out += "] (q" + Name + ") at (" + Centimetres(State.X - MinX) + ", " + Centimetres(MaxY - State.Y) +
               ") {$q_{" + Name + "}$};\n";
    }

    // A pair joined both ways is drawn as two bows, as the drawing offsets them.
    std::set<std::pair<const TState*, const TState*>> Joined;
    for (const TTransition* Transition : Machine.Transitions) Joined.emplace(Transition->Source, Transition->Target);

    std::string Edges;
    for (const TTransition* Transition : Machine.Transitions) {
        const auto From = Index.find(Transition->Source), To = Index.find(Transition->Target);
        // A line whose end is not in Machine.States has no node to name, so it is skipped.
        if (From == Index.end() || To == Index.end()) continue;
        std::string Options;
        // Loops are tested first because a loop is its own reverse in Joined and would otherwise
        // be bent. Left is relative to travel, so the same bend on both lines of a pair parts
        // them.
        if (Transition->IsLoop())
            Options = std::string("loop ") + SideNames[LoopSide(Transition->Angle)];
        else if (Joined.count({Transition->Target, Transition->Source}))
            Options = "bend left=15";
        if (Transition->Kind == ekElse) Options += std::string(Options.empty() ? "" : ", ") + "dashed";
        Edges += "    (q" + std::to_string(From->second) + ") edge";
        if (!Options.empty()) Edges += "[" + Options + "]";
        if (Transition->ShowLabel) Edges += " node[symbols] {" + TexLabel(*Transition, Machine.Alphabet, Compact) + "}";
        // Empty parentheses end the edge at the node it started from.
        Edges += Transition->IsLoop() ? std::string(" ()\n") : " (q" + std::to_string(To->second) + ")\n";
    }
    // Dropping the last newline puts the semicolon right after the final edge; pop_back needs a
    // non-empty string.
    if (!Edges.empty()) {
        Edges.pop_back();
        Out += "  \\path[->]\n" + Edges + ";\n";
    }
    Out += "\\end{tikzpicture}\n";
    return Out;
}
