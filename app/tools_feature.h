// The tools feature: comparing the open machine with a machine file, its
// minimal machine, and the commands that make a new machine of the open one
// or lay it out (View ▸ Arrange states, Tools ▸ Complement, Combine with...,
// the machine's regular expression and a machine from an expression).
// Every change of the open machine is one step of its history; every
// question goes through the seam.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/feature.h"
#include "layout/machine_layout.h"
#include "model/dfa.h"

class TEditingFeature;
class TFileFeature;
class TMachine;
class TPictureSource;
struct TFileDialog;

// What the tools take from the rest of the window's controller: the
// pictures new machines are made with, the animated run of a sentence (false
// when it cannot run), the coloured classes of equivalent states (one fill
// slot per state, -1 none), a redraw and fitting the view.
struct TToolsSeam {
    std::function<const TPictureSource*()> Library;
    std::function<bool(const std::string& Sentence, std::function<void()> OnFinished)> Animate;
    std::function<void(std::vector<int> Fills)> ShowClasses;
    std::function<void()> Redraw;
    // The view fitted to a machine that replaced the open one.
    std::function<void()> Fit;
};

class TToolsFeature {
public:
    TToolsFeature(TFeatureContext Context, TEditingFeature& Editing, TFileFeature& Files, TToolsSeam Seam);

    // Asks for a machine file and tells whether both accept the same
    // sentences, offering to animate the shortest sentence they disagree
    // on; OnAnimationFinished runs when that animation ends.
    void CompareWith(TFileDialog& Dialog, std::function<void()> OnAnimationFinished);
    // Replaces the machine by its minimal complete machine as one step.
    void MinimiseMachine();
    // Lays the open machine out (positions, angles and loop radii only) as one step.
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
    // The classes of equivalent states of the open machine as text, coloured
    // on the drawing; none without a complete machine.
    std::optional<std::string> EquivalentClasses();
    // The shortest sentence telling states A and B (by number) apart, or
    // that they are equivalent; how to choose them while they are not two.
    std::string TellApart(int A, int B) const;
    // Where the classes go instead of a box (the window's panel).
    std::function<void(const std::string& Classes)> EquivalencePanel;

    // A layout runs beside the window; one that takes longer than this shows
    // its progress with Cancel.
    static constexpr std::chrono::milliseconds QuietLayoutTime{200};

private:
    bool UsableComplete(const std::string& CaptionKey);
    // Lays out a machine not yet shown; false (and a message) when Graphviz
    // failed, the states then keep the places they had, as when cancelled.
    bool LayOut(TMachine& Machine, const std::string& CaptionKey);
    // The layout computed on a worker, never on the window's thread; nothing
    // when the user cancelled it.
    std::optional<TLayoutResult> LayOutBeside(TLayoutInput Input);
    void ReplaceOpenMachine(const TDfa& Result, const char* UndoKey, const std::string& CaptionKey);

    TFeatureContext Context;
    TEditingFeature& Editing;
    TFileFeature& Files;
    TToolsSeam Seam;
    // Cancelled layouts still running; they are waited for on the way out.
    std::vector<std::future<TLayoutResult>> Abandoned;
};
