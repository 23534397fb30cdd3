// The one controller between the main window and everything else: it owns
// the settings, the translation, the render thread, the graphic library, the
// three message overlays and the open machine as a document, and it makes the
// features (editing, files, tools, export) and hands each what it reaches.
//
// Order of use by the main window:
//   construction (with the surface bitmap, the program's directory and the
//   user-interface seam); on first showing: SetOnResize, SetOnSurfaceDrawn,
//   SetView, LoadGraphics (stop on False), StartRenderer,
//   RestoreWindowPlacement, Files().OpenMachineFile (command line), RequestResize,
//   RequestRedraw. On close: CanCloseApplication; then destroy the controller.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/sentence_feedback.h"
#include "app/user_interface.h"
#include "model/symbol_set.h"
#include "render/animation.h"
#include "render/display_options.h"
#include "render/view_mapping.h"

class QImage;
class QPainter;
class TApplicationTranslation;
class TPictureExport;
class TEditingFeature;
class TFileFeature;
class TToolsFeature;
class TRecentFiles;
class TAppRegistry;
class TRenderer;
class TGraphicLibrary;
class TMachine;
class TApplicationMessageRenderer;
class TFileReport;
class QUndoCommand;
class TState;
class TTransition;
enum TStateKind : std::int32_t;
class QUndoStack;
struct TMachineFileLoad;

// The answer of a sentence test; NotTested when nothing was evaluated (no
// machine, an incomplete one, a foreign symbol, a cancelled box).
enum class TSentenceResult { Accepted, Rejected, NotTested };

struct TAppAnimRecord {
    std::function<void()> OnFinished;
    bool Running = false;
    TSentenceResult TestResult = TSentenceResult::NotTested;
    std::string Sentence;
};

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
    void SetOnResize(std::function<void()> Handler);
    void RequestResize();
    void RequestRedraw();
    void Draw();
    void SetView(int Width, int Height, int OffsetX, int OffsetY);
    // The view's scale (1 is 100 %). SetZoom keeps the model point under the
    // surface pixel (AnchorX, AnchorY) in place by moving the offsets, which
    // the window then shows on its scroll bars. FitMachine picks the zoom and
    // offsets that show every state with a margin, at most MaxZoom: View ▸
    // Fit may enlarge a small machine; a machine just read from a file is
    // fitted at most at 100 %, so one that fits is only centred.
    double GetZoom() const { return Zoom.load(); }
    void SetZoom(double NewZoom, int AnchorX, int AnchorY);
    void FitMachine(double MaxZoom = 2.0);
    bool HasMachine() const;
    void SetSnapToGrid(bool Value);
    // Labels with symbol ranges ("b–z"); remembered, on unless turned off.
    void SetCompactLabels(bool Value);
    // The look (0 Classic, 1 Modern, 2 Dark) and q0, q1, ... inside the
    // states; both remembered.
    void SetLook(int Value);
    void SetStateNumbers(bool Value);
    bool CanCloseApplication(const TWindowPlacementTarget& Form);
    void RestoreWindowPlacement(TWindowPlacementTarget& Form);
    // The mapping between the model and the surface as the view stands now.
    TViewMapping View() const;
    // Called after every Draw so the window can show the new surface.
    void SetOnSurfaceDrawn(std::function<void()> Handler);
    // The surface bitmap may be replaced by the window (for instance in its
    // resize handler).
    void SetImage(QImage* Value) { Image = Value; }

    // Sentence tests.
    TSentenceResult TestSentence();
    void AnimateSentence(std::function<void()> OnFinished);
    void StopAnimation();
    void AnimationFinished();
    void AnimationPosition(int X, int Y);

    // Steering the animation, its trace and the sentence offered again
    // (sentence_feedback.cpp).
    // Speed, verdict bar, last sentence and recent files are remembered.
    void LoadFeedbackSettings();
    void SetAnimationSpeed(TAnimationSpeed Speed);
    // A pause holds the marker where it is; it stays set for the next run,
    // which then starts held on the first state.
    void SetAnimationPaused(bool Value);
    // Moves a running animation on to the next state, then holds it
    // (pausing it if it ran); false when none runs.
    bool StepAnimation();
    void SetVerdictBar(bool Value);
    // The last animated run as lines of text, or a note that none ran yet;
    // while it runs, only the symbols the marker has taken, no verdict.
    std::string AnimationTraceText() const;
    // Told when an animated run starts (true) and when it ends (false).
    std::function<void(bool)> OnAnimationRunning;
    void RememberSentence(const std::string& Sentence);
    void PrepareAnimationRun();
    // Runs the marker over Anim.Sentence, whose verdict is already in
    // Anim.TestResult; every animated test starts here.
    void StartAnimationRun(std::function<void()> OnFinished);
    // Shows the error naming the sentence's first foreign symbol; false
    // when it has none.
    bool ReportForeignSymbol(const std::string& Sentence);
    TSentenceFeedback Feedback;

    // The machine's picture, exported or copied (the export feature).
    TPictureExport& Pictures() { return *PictureExport; }

    // The Tests panel (tests_panel.cpp, given_sentence.cpp): the animated
    // test of a sentence already known, with AnimateSentence's checks and
    // messages (also the one that runs a sentence the tools found), and a
    // hook run before each drawing (the panel hands the machine its
    // coverage).
    void AnimateGivenSentence(const std::string& Sentence, std::function<void()> OnFinished);
    std::function<void()> OnBeforeDraw;

    // The machine, its history, its file and its saved point.
    TDocument& Document() { return Doc; }
    const TDocument& Document() const { return Doc; }
    // The selection and every edit of the machine, with undo and redo.
    TEditingFeature& Editing() { return *Edits; }
    const TEditingFeature& Editing() const { return *Edits; }
    // New, Open, Save, Close, the recent files and recovered machines.
    TFileFeature& Files() { return *FileFeature; }
    // Compare, minimise and the conversions of the machine.
    TToolsFeature& Tools() { return *ToolsFeature; }

private:
    TDocument Doc;
    std::unique_ptr<TEditingFeature> Edits;
    std::unique_ptr<TFileFeature> FileFeature;
    std::unique_ptr<TToolsFeature> ToolsFeature;
    std::unique_ptr<TPictureExport> PictureExport;

public:
    // Fields (public as in the rest of the program; the window reads them).
    // Machine is the document's.
    QImage* Image;
    std::unique_ptr<TApplicationTranslation> Translation;
    std::unique_ptr<TMachine>& Machine = Doc.Machine;
    // How the machine is shown and the marker of an animated test over it.
    TDisplayOptions Display;
    TAnimation Animation;
    std::unique_ptr<TRenderer> Renderer;
    std::unique_ptr<TGraphicLibrary> GraphicLibrary;
    bool SnapToGrid = false;
    bool CompactLabels = true;
    int Look = 0;
    bool StateNumbers = false;
    std::unique_ptr<TAppRegistry> Settings;
    std::string ApplicationPath;
    std::function<void()> OnResize;
    std::unique_ptr<TApplicationMessageRenderer> NoMachineMessage;
    std::unique_ptr<TApplicationMessageRenderer> IncompleteMessage;
    std::unique_ptr<TApplicationMessageRenderer> SentenceMessage;
    std::int32_t ViewWidth = 0;
    std::int32_t ViewHeight = 0;
    // Written by the animation on the render thread while it runs.
    std::atomic<std::int32_t> OffsetX{0};
    std::atomic<std::int32_t> OffsetY{0};
    // Read by the animation on the render thread, written by the main one.
    std::atomic<double> Zoom{1.0};
    TAppAnimRecord Anim;
    TUserInterface* UserInterface;  // not owned

private:
    void DrawGrid(QPainter& Canvas) const;
    void ApplyLookToMessages();
    void ApplyDisplayChoices();
    // Forgets the selection and the display marks of the machine going.
    void ForgetMachineMarks();
    void UpdateIncompleteMessage();
    // The overlays and the trace once the machine is gone; the view fitted
    // to a machine just put in place.
    void MachineClosed();
    void FitNewMachine(bool Fresh);
    bool Editable() const { return Machine && !Anim.Running; }
    void ShowError(const std::string& CaptionKey, const std::string& TextKey);
    TModalResult AskYesNo(const std::string& CaptionKey, const std::string& TextKey,
                          TModalResult DefaultButton = TModalResult::None);
    bool AskSymbols(const std::string& CaptionKey, const std::string& PromptKey, const TSymbolSet& Symbols,
                    std::string& Value);
    std::function<void()> OnSurfaceDrawn;
    // The symbols of the running animation whose step the marker finished.
    std::size_t SymbolsAnimated() const;
    bool RunGivenSentence(const std::string& Sentence, std::function<void()> OnFinished);
};
