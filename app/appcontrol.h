// The one controller between the main window and everything else: it owns
// the settings, the translation, the render thread, the graphic library, the
// three message overlays and the open machine.
//
// Order of use by the main window:
//   construction (with the surface bitmap, the program's directory and the
//   user-interface seam); on first showing: SetOnResize, SetOnSurfaceDrawn,
//   SetView, LoadGraphics (stop on False), StartRenderer,
//   RestoreWindowPlacement, OpenMachineFile (command line), RequestResize,
//   RequestRedraw. On close: CanCloseApplication; then destroy the controller.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/user_interface.h"
#include "model/symbol_set.h"
#include "render/view_mapping.h"

class QImage;
class QPainter;
class TApplicationTranslation;
class TAppRegistry;
class TRenderer;
class TGraphicLibrary;
class TMachine;
class TApplicationMessageRenderer;
class TFileReport;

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
    // offsets that show every state with a margin, at most 100 %.
    double GetZoom() const { return Zoom.load(); }
    void SetZoom(double NewZoom, int AnchorX, int AnchorY);
    void FitMachine();
    bool HasMachine() const;
    void SetSnapToGrid(bool Value);
    // Labels with symbol ranges ("b–z"); remembered, on unless turned off.
    void SetCompactLabels(bool Value);
    bool CanCloseApplication(const TWindowPlacementTarget& Form);
    void RestoreWindowPlacement(TWindowPlacementTarget& Form);
    // The mapping between the model and the surface as the view stands now.
    TViewMapping View() const;
    static int CountSymbols(const TSymbolSet& Symbols);
    // Called after every Draw so the window can show the new surface.
    void SetOnSurfaceDrawn(std::function<void()> Handler);
    // The surface bitmap may be replaced by the window (for instance in its
    // resize handler).
    void SetImage(QImage* Value) { Image = Value; }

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
    void MakeSelectedStateNormal();
    void MakeSelectedStateAccept();
    void MakeSelectedStateAcceptAndEnd();
    void MakeSelectedStateFailAndEnd();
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

    // Sentence tests.
    TSentenceResult TestSentence();
    void AnimateSentence(std::function<void()> OnFinished);
    void StopAnimation();
    void AnimationFinished();
    void AnimationPosition(int X, int Y);

    // Machine files.
    bool NewMachine(const TSymbolSet& Alphabet);
    bool CloseMachine(bool Silent);
    bool SaveMachine(TFileDialog& Dialog);
    bool SaveMachineAs(TFileDialog& Dialog);
    bool OpenMachine(TFileDialog& Dialog);
    bool OpenMachineFile(const std::string& Name);
    static std::string StripQuotes(const std::string& Name);

    // Fields (public as in the rest of the program; the window reads them).
    QImage* Image;
    std::unique_ptr<TApplicationTranslation> Translation;
    std::unique_ptr<TMachine> Machine;
    std::unique_ptr<TRenderer> Renderer;
    std::unique_ptr<TGraphicLibrary> GraphicLibrary;
    std::int32_t StateHitCount = 0;
    bool SnapToGrid = false;
    bool CompactLabels = true;
    std::string FileName;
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
    void UpdateIncompleteMessage();
    bool Editable() const { return Machine && !Anim.Running; }
    void ShowError(const std::string& CaptionKey, const std::string& TextKey);
    TModalResult AskYesNo(const std::string& CaptionKey, const std::string& TextKey,
                          TModalResult DefaultButton = TModalResult::None);
    bool AskSymbols(const std::string& CaptionKey, const std::string& PromptKey, const TSymbolSet& Symbols,
                    std::string& Value);
    void ConfigureFileDialog(TFileDialog& Dialog, bool Save) const;
    bool LoadMachine(const std::string& Name);
    void FreeMachine();
    std::unique_ptr<TFileReport> FileReport;
    std::function<void()> OnSurfaceDrawn;
};
