// The one controller between the main window and everything else: it owns
// the settings, the translation, the render thread, the graphic library, the
// document and the features working on it.
//
// Order of use by the main window:
//   construction (with the surface bitmap, the program's directory and the
//   user-interface seam); on first showing: the view's SetOnResize,
//   SetOnSurfaceDrawn and SetView, LoadGraphics (stop on False),
//   StartRenderer, RestoreWindowPlacement, OpenMachineFile (command line),
//   the view's RequestResize and RequestRedraw. On close:
//   CanCloseApplication; then destroy the controller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/animation_feature.h"
#include "app/document.h"
#include "app/user_interface.h"
#include "app/view_feature.h"
#include "model/selection.h"
#include "model/symbol_set.h"

class QImage;
class QPainter;
class TApplicationTranslation;
class TPictureExport;
class TRecentFiles;
class TAppRegistry;
class TRenderer;
class TGraphicLibrary;
class TMachine;
class TFileReport;
class QUndoCommand;
class TState;
class TTransition;
enum TStateKind : std::int32_t;
class QUndoStack;
struct TMachineFileLoad;

// The placement of the main window, read and written by the close query and
// the start-up.
struct TWindowPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Maximized = false;
};

class TWindowPlacementTarget {
public:
    virtual ~TWindowPlacementTarget() = default;
    virtual TWindowPlacement GetPlacement() const = 0;
    // Maximizes the window, then moves it (width and height stay).
    virtual void SetMaximized(int Left, int Top) = 0;
    // Back to the normal state, then Top, Left, Width, Height.
    virtual void SetNormal(int Left, int Top, int Width, int Height) = 0;
};

class TApplicationControl {
public:
    // Image: the surface bitmap the window shows (not owned; may be null until
    // the window has one). ApplicationPath: the program's directory, ending
    // with a separator. UserInterface: every box, dialog and clipboard use.
    TApplicationControl(QImage* Image, std::string ApplicationPath, TUserInterface* UserInterface);
    ~TApplicationControl();
    TApplicationControl(const TApplicationControl&) = delete;
    TApplicationControl& operator=(const TApplicationControl&) = delete;

    // Core.
    std::string GetText(const std::string& Key) const;
    void SetLanguage(const std::string& LanguageName);
    bool LoadGraphics();
    void StartRenderer();
    bool HasMachine() const;
    bool CanCloseApplication(const TWindowPlacementTarget& Form);
    void RestoreWindowPlacement(TWindowPlacementTarget& Form);
    static int CountSymbols(const TSymbolSet& Symbols);
    // What the controller holds for the rest of the program: the settings
    // store, the render thread, the graphic library (none before
    // LoadGraphics), the user-interface seam and the program's directory.
    TAppRegistry& Registry() { return *Settings; }
    TRenderer& RenderThread() { return *Renderer; }
    const TGraphicLibrary* Graphics() const { return GraphicLibrary.get(); }
    TUserInterface& Seam() { return *UserInterface; }
    const std::string& ProgramDirectory() const { return ApplicationPath; }
    // How the machine is shown, and the sentence tests with their animation.
    TViewFeature& ViewFeature() { return *Viewer; }
    const TViewFeature& ViewFeature() const { return *Viewer; }
    TAnimationFeature& AnimationFeature() { return *Animator; }
    const TAnimationFeature& AnimationFeature() const { return *Animator; }

    // Numbers typed into the window's input boxes: text that is not a whole
    // number reads as 0; angles keep the sign of the typed value modulo 360;
    // a loop's radius is kept within 30..150.
    static int ParseAngle(const std::string& Text);
    static int ParseRadius(const std::string& Text);

    // Editing.
    void AddStateAt(int X, int Y);
    void SelectAt(int X, int Y);
    void DragTo(int X, int Y);
    void DeleteSelected();
    void CopySymbolsToClipboard();
    bool IsStateSelected() const;
    bool IsFirstStateSelected() const;
    bool IsTransitionSelected() const;
    bool IsLoopSelected() const;
    bool IsElseTransitionSelected() const;
    bool GetSelectedLabelVisible() const;
    // The kind of the selected state, as one step of the history.
    void SetSelectedStateKind(TStateKind Kind);
    void MakeSelectedStateFirst();
    void SetFirstStateArrowAngle(int Angle);
    void SetSelectedTransitionRotation(int Angle);
    void SetSelectedTransitionRadius(int Radius);
    void SetSelectedLabelVisible(bool Value);
    void GetTransitionAvailableSymbols(TSymbolSet& Symbols) const;
    void GetTransitionSymbolsText(std::string& Text) const;

    // Transition symbol dialogs.
    void NewTransition(bool Retry);
    void EditTransitionSymbols();

    // The last files opened or saved (recent_files.cpp).
    TRecentFiles& RecentFiles() { return *Recent; }
    // Opens a file of the list after asking about the open machine; a file
    // that is gone is reported and dropped from the list.
    bool OpenRecentFile(const std::string& Name);

    // Machine files.
    bool NewMachine(const TSymbolSet& Alphabet);
    bool CloseMachine(bool Silent);
    bool SaveMachine(TFileDialog& Dialog);
    bool SaveMachineAs(TFileDialog& Dialog);
    bool OpenMachine(TFileDialog& Dialog);
    bool OpenMachineFile(const std::string& Name);
    static std::string StripQuotes(const std::string& Name);

    // The machine's picture, exported or copied (the export feature).
    TPictureExport& Pictures() { return *PictureExport; }

    // Recovery copies (recovery_feature.cpp). A machine from a recovery
    // copy takes the place of the open one, which the caller has closed: it
    // opens marked unsaved with its history starting there, under Name
    // (empty: untitled). Recovered stays set until another machine comes,
    // so an untitled restored machine shows the unsaved mark too.
    void PutRecoveredMachine(std::unique_ptr<TMachine> Recovered, const std::string& Name);
    bool Recovered = false;

    // Undo and redo (undo.cpp). Every change of the machine is one step of
    // a history that New and Open start clean and Close drops. Both are
    // refused while an animation runs. The texts name the step in the
    // current language; empty when there is nothing to undo or redo.
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    std::string UndoText() const;
    std::string RedoText() const;
    // The machine differs from the last save or load.
    bool IsModified() const;
    // Called whenever the history moves or its saved point changes.
    void SetOnHistoryChanged(std::function<void()> Handler);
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
    // Tools (machine_tools.cpp). Compare asks for a machine file and tells
    // whether both accept the same sentences, offering to animate the
    // shortest sentence they disagree on; OnAnimationFinished as for
    // AnimateSentence. Minimise replaces the machine by its minimal
    // complete machine as one step.
    void CompareWith(TFileDialog& Dialog, std::function<void()> OnAnimationFinished);
    void MinimiseMachine();

    // The machine, its history, its file and its saved point.
    TDocument& Document() { return Doc; }
    const TDocument& Document() const { return Doc; }

private:
    TDocument Doc;
    std::unique_ptr<TPictureExport> PictureExport;
    std::unique_ptr<TRecentFiles> Recent;

public:
    // Fields (public as in the rest of the program; the window reads them).
    // Machine and FileName are the document's.
    std::unique_ptr<TMachine>& Machine = Doc.Machine;
    // What is selected on Machine; forgotten with the machine.
    TSelection Selection;
    std::int32_t StateHitCount = 0;
    std::string& FileName = Doc.FileName;

private:
    std::unique_ptr<TApplicationTranslation> Translation;
    std::unique_ptr<TAppRegistry> Settings;
    std::string ApplicationPath;
    TUserInterface* UserInterface;  // not owned
    std::unique_ptr<TRenderer> Renderer;
    std::unique_ptr<TGraphicLibrary> GraphicLibrary;
    std::unique_ptr<TViewFeature> Viewer;
    std::unique_ptr<TAnimationFeature> Animator;

    // The conversions (machine_conversions.cpp) replace and lay out the
    // machine through the history like the commands above.
    friend class TMachineConversions;
    TFeatureContext Context();
    // Forgets the selection and the display marks of the machine going.
    void ForgetMachineMarks();
    void UpdateIncompleteMessage();
    bool Animating() const { return Animator->IsRunning(); }
    bool Editable() const { return Machine && !Animating(); }
    void ShowError(const std::string& CaptionKey, const std::string& TextKey);
    TModalResult AskYesNo(const std::string& CaptionKey, const std::string& TextKey,
                          TModalResult DefaultButton = TModalResult::None);
    bool AskSymbols(const std::string& CaptionKey, const std::string& PromptKey, const TSymbolSet& Symbols,
                    std::string& Value);
    void ConfigureFileDialog(TFileDialog& Dialog, bool Save) const;
    bool LoadMachine(const std::string& Name);
    void ShowNewMachine(std::unique_ptr<TMachine> Replacement, const std::string& Name);
    // Asks to save the open machine, only when it differs from its saved
    // point; false when the user cancelled or the save failed.
    bool MayDiscardMachine(const std::string& CaptionKey, const std::string& PromptKey);
    // The automaton XML (.jff) by the file's ending; .mch files as always.
    static bool IsJffName(const std::string& Name);
    TMachineFileLoad LoadJffMachine(const std::string& Name);
    bool SaveMachineTo(const std::string& Name);
    TModalResult AskKeepJffForm();
    bool WriteFileReporting(const std::string& Name, const std::string& Bytes, const std::string& CaptionKey);
    void FreeMachine();
    // Frees the machine and everything told about it, without a question.
    void DropMachine();
    std::unique_ptr<TFileReport> FileReport;
    // Undo (undo.cpp).
    void PushEdit(QUndoCommand* Command);
    void ResetHistory();
    void ForgetSelection();
    // Moves in a row of one state merge while this stays the same.
    int MoveChain = 0;
    void AddTransitionStep(TState* From, TState* To, const TSymbolSet& Symbols, bool IsElse);
    void SetSymbolsStep(TTransition* Transition, const TSymbolSet& Symbols);
    // States lacking a transition, kept across undo and redo; -1 unknown.
    std::int64_t IncompleteStates = -1;
    void CountIncompleteStates();
    void Step(bool Back);
};
