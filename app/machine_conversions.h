// Commands that make a new machine of the open one or lay it out: View >
// Arrange states, Tools > Complement, Combine with..., the machine's regular
// expression and a machine from an expression. Every change of the open
// machine is one step of its history; every question goes through the seam.
#pragma once

#include <memory>
#include <string>

#include "model/dfa.h"

class TApplicationControl;
class TMachine;
struct TFileDialog;

class TMachineConversions {
public:
    explicit TMachineConversions(TApplicationControl& Control) : Control(Control) {}

    // Lays the open machine out (positions and angles only) as one step.
    void ArrangeStates();
    // Replace the open complete machine by the minimal machine of its
    // complement, or of it combined with a complete machine from a file, laid
    // out, as one step.
    void Complement();
    void CombineWith(TFileDialog& Dialog, TSetOperation Operation);
    // The open complete machine's expression in a box.
    void ShowExpression();
    // The dialog; the minimal machine of the expression, laid out, opened as
    // a new machine after the question about the open one. False when
    // nothing was opened.
    bool MachineFromExpression();
    // Which states of the open complete machine have the same future, and
    // for the two states chosen last the shortest sentence telling them
    // apart, in a box.
    void ShowEquivalentStates();

    // States above which a construction or layout runs beside the window
    // with a progress indication.
    static constexpr std::size_t QuietSize = 200;

private:
    TApplicationControl& Control;

    bool UsableComplete(const std::string& CaptionKey);
    // Lays out a machine not yet shown; false (and a message) when Graphviz
    // failed, the states then keep the places they had.
    bool LayOut(TMachine& Machine, const std::string& CaptionKey);
    void ReplaceOpenMachine(const TDfa& Result, const char* UndoKey, const std::string& CaptionKey);
};
