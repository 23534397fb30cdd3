/*
 * Builds the DOT text in one string, a node line for each state and then an edge line for each
 * transition it can place. Nodes and edges take their names from the state's position in the list,
 * so an edge refers only to nodes already written. Symbols in labels are escaped on the way so
 * that they cannot end or alter the quoted string around them.
 */
#include "interop/dot_writer.h"

#include <cstdio>
#include <unordered_map>

#include "interop/label_pieces.h"

namespace {

// One symbol inside a quoted DOT string. The backslash starts DOT's own
// escapes (\n, \N, ...) and "&" a character entity, so both are spelt out.
void AppendDotSymbol(std::string& Out, unsigned char Symbol) {
    if (!IsPlainSymbol(Symbol)) {
        char Hex[8];
        // C++ leaves two backslashes, which DOT shows as one: byte 0x80 is drawn as \x80. That
        // takes five characters and the terminator, so Hex has room.
        std::snprintf(Hex, sizeof Hex, "\\\\x%02X", Symbol);
        Out += Hex;
        return;
    }
    switch (Symbol) {
        case '"': Out += "\\\""; break;
        case '\\': Out += "\\\\"; break;
        case '&': Out += "&amp;"; break;
        default: Out += static_cast<char>(Symbol);
    }
}

std::string DotLabel(const TTransition& Transition, const TSymbolSet& Alphabet, bool Compact) {
    return RunsText(LabelPieces(Transition, Alphabet, Compact), RangeDash, AppendDotSymbol);
}

// Filled means the run ends there: green when it accepts, red when it fails.
const char* StateAttributes(TStateKind Kind) {
    switch (Kind) {
        case skAccept: return "shape=doublecircle";
        case skAcceptAndEnd: return "shape=doublecircle, style=\"filled,bold\", fillcolor=\"#c8e6c9\"";
        case skFailAndEnd: return "shape=circle, style=\"filled,bold\", fillcolor=\"#f4c7c3\"";
        case skNormal: break;
    }
    return "shape=circle";
}

}  // namespace

std::string MachineToDot(const TMachine& Machine, bool Compact) {
    // Held to the end, because states and transitions are read until the last line is built.
    TMachineGuard Guard(MachineLock());
    std::unordered_map<const TState*, std::size_t> Index;
    for (std::size_t I = 0; I < Machine.States.size(); ++I) Index.emplace(Machine.States[I].get(), I);

    std::string Out = "digraph machine {\n  rankdir=LR;\n";
    if (!Machine.States.empty()) Out += "  start [shape=point, style=invis, width=0, height=0, label=\"\"];\n";
    for (std::size_t I = 0; I < Machine.States.size(); ++I) {
        const std::string Name = "q" + std::to_string(I);
        Out += "  " + Name + " [label=\"" + Name + "\", " + StateAttributes(Machine.States[I]->Kind) + "];\n";
    }
    if (!Machine.States.empty()) Out += "  start -> q0;\n";
    for (const TTransition* Transition : Machine.Transitions) {
        // Graphviz would invent a node for an unknown name, so a transition with an end missing or
        // not in the list is left out.
        if (!Transition->Source || !Transition->Target) continue;
        const auto From = Index.find(Transition->Source), To = Index.find(Transition->Target);
        if (From == Index.end() || To == Index.end()) continue;
        Out += "  q" + std::to_string(From->second) + " -> q" + std::to_string(To->second);
        std::string Attributes;
        if (Transition->ShowLabel) Attributes = "label=\"" + DotLabel(*Transition, Machine.Alphabet, Compact) + "\"";
        // The comma is needed only after a label: an else transition without one gives
        // [style=dashed].
        if (Transition->Kind == ekElse) Attributes += std::string(Attributes.empty() ? "" : ", ") + "style=dashed";
        if (!Attributes.empty()) Out += " [" + Attributes + "]";
        Out += ";\n";
    }
    Out += "}\n";
    return Out;
}
