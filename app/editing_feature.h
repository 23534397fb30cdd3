// The editing feature: what is selected on the open machine, and every
// change made to it by the mouse, the keyboard, the context menus, the
// symbol dialogs and the panels, each one step of its history. None
// redraws by itself (the symbol dialogs excepted): the window asks for that.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/edit_history.h"
#include "app/feature.h"
#include "app/user_interface.h"
#include "model/selection.h"

class TViewMapping;
class TSymbolSet;
class TState;
class TTransition;
enum TStateKind : std::int32_t;

// What editing takes from the view: the mapping of surface points, the
// radius within which a click picks a state, whether new places snap to the
// grid, the overlay of an incomplete machine and a redraw.
struct TEditingSeam {
    std::function<TViewMapping()> View;
    std::function<int()> PickRadius;
    std::function<bool()> SnapToGrid;
    std::function<void(bool Incomplete)> ShowIncomplete;
    std::function<void()> Redraw;
};

class TEditingFeature {
public:
    TEditingFeature(TFeatureContext Context, TEditingSeam Seam);

    TEditHistory& History() { return Steps; }
    const TEditHistory& History() const { return Steps; }
    const TSelection& Selection() const { return Selected; }
    // State hits in a row: two let the new-transition tool join them.
    int StateHits() const { return StateHitCount; }

    // By surface point (the mouse).
    void AddStateAt(int X, int Y);
    void SelectAt(int X, int Y);
    void DragTo(int X, int Y);
    void DeleteSelected();
    void CopySymbolsToClipboard();

    // What the menus show for the selection.
    bool IsStateSelected() const;
    bool IsFirstStateSelected() const;
    bool IsTransitionSelected() const;
    bool IsLoopSelected() const;
    bool IsElseTransitionSelected() const;
    bool GetSelectedLabelVisible() const;
    void GetTransitionAvailableSymbols(TSymbolSet& Symbols) const;
    void GetTransitionSymbolsText(std::string& Text) const;

    // Each change is one step of the history; a change to the value already
    // there is none.
    void SetSelectedStateKind(TStateKind Kind);
    void MakeSelectedStateFirst();
    void SetFirstStateArrowAngle(int Angle);
    void SetSelectedTransitionRotation(int Angle);
    void SetSelectedTransitionRadius(int Radius);
    void SetSelectedLabelVisible(bool Value);

    // The transition symbol dialogs (symbol_dialogs.cpp).
    void NewTransition();
    void EditTransitionSymbols();

    // Edits by index, for panels and keys (model coordinates). Moves of the
    // same state by this call in a row are one step; no grid snapping, the
    // caller picks the step; a place too near another state is refused.
    void MoveStateTo(int StateIndex, int X, int Y);
    // The checks and messages of the symbol dialogs; bad input shows the
    // error box and changes nothing. TransitionIndex counts the state's own list.
    void SetTransitionSymbolsText(int StateIndex, int TransitionIndex, const std::string& Text);
    void AddTransition(int FromIndex, int ToIndex, const std::string& SymbolsTextOrEmptyForElse);
    // As a click on the state or transition would select it.
    void SelectState(int Index);
    void SelectTransition(int StateIndex, int TransitionIndex);

    // Nothing selected any more, before a step that may take the selected
    // objects out of the machine.
    void ForgetSelection();
    // The selected state let go (a test ran), and with it the first click of
    // a new transition.
    void EndNewTransition();
    // The machine is going: its objects are not touched.
    void ForgetGoneMachine();

private:
    bool AskSymbols(const std::string& CaptionKey, const std::string& PromptKey, const TSymbolSet& Symbols,
                    std::string& Value);
    // A surface point in model coordinates, on the grid when it snaps.
    void ModelPoint(int X, int Y, int& MX, int& MY, bool Snap) const;
    void AddTransitionStep(TState* From, TState* To, const TSymbolSet& Symbols, bool IsElse);
    void SetSymbolsStep(TTransition* Transition, const TSymbolSet& Symbols);

    TFeatureContext Context;
    TEditingSeam Seam;
    TSelection Selected;
    TEditHistory Steps;
    std::int32_t StateHitCount = 0;
};

// Numbers typed into the window's input boxes: text that is not a whole
// number reads as 0; angles keep the sign of the typed value modulo 360; a
// loop's radius is kept within 30..150.
int ParseAngle(const std::string& Text);
int ParseRadius(const std::string& Text);
