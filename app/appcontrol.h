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
#include "model/symbol_set.h"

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
    // What the controller holds for the rest of the program: the settings
    // store, the render thread, the graphic library (none before
    // LoadGraphics), the user-interface seam and the program's directory.
    TAppRegistry& Registry() { return *Settings; }
    TRenderer& RenderThread() { return *Renderer; }
    const TGraphicLibrary* Graphics() const { return GraphicLibrary.get(); }
    TUserInterface& Seam() { return *UserInterface; }
    const std::string& ProgramDirectory() const { return ApplicationPath; }

    // The features. The machine, its history, its file and its saved point.
    TDocument& Document() { return Doc; }
    const TDocument& Document() const { return Doc; }
    // The selection and every edit of the machine, with undo and redo.
    TEditingFeature& Editing() { return *Edits; }
    const TEditingFeature& Editing() const { return *Edits; }
    // New, Open, Save, Close, the recent files and recovered machines.
    TFileFeature& Files() { return *FileFeature; }
    // Compare, minimise and the conversions of the machine.
    TToolsFeature& Tools() { return *ToolsFeature; }
    // How the machine is shown, and the sentence tests with their animation.
    TViewFeature& ViewFeature() { return *Viewer; }
    const TViewFeature& ViewFeature() const { return *Viewer; }
    TAnimationFeature& AnimationFeature() { return *Animator; }
    const TAnimationFeature& AnimationFeature() const { return *Animator; }
    // The machine's picture, exported or copied.
    TPictureExport& Pictures() { return *PictureExport; }
    // The document, the seam, the texts and the busy test, as the features
    // and the window-side classes reach them.
    TFeatureContext Context();

private:
    TDocument Doc;
    std::unique_ptr<TApplicationTranslation> Translation;
    std::unique_ptr<TAppRegistry> Settings;
    std::string ApplicationPath;
    TUserInterface* UserInterface;  // not owned
    std::unique_ptr<TRenderer> Renderer;
    std::unique_ptr<TGraphicLibrary> GraphicLibrary;
    std::unique_ptr<TEditingFeature> Edits;
    std::unique_ptr<TViewFeature> Viewer;
    std::unique_ptr<TAnimationFeature> Animator;
    std::unique_ptr<TFileFeature> FileFeature;
    std::unique_ptr<TToolsFeature> ToolsFeature;
    std::unique_ptr<TPictureExport> PictureExport;

    // The marks of the machine going: the selection, coverage and classes.
    void ForgetMachineMarks();
    void UpdateIncompleteMessage();
    // The overlays and the trace once the machine is gone; the view fitted
    // to a machine just put in place.
    void MachineClosed();
    void FitNewMachine(bool Fresh);
};
