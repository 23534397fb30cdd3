// The program's one document window: menu bar, tool bar, drawing surface with
// two scroll bars and the two context menus. It keeps only the chosen tool and
// the dragging flag; every command goes to the controller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QList>
#include <QMainWindow>

#include "app/animation_controls.h"
#include "app/appcontrol.h"
#include "app/view_controls.h"
#include "app/command_table.h"
#include "app/user_interface.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollBar;
class QToolBar;
class TApplicationImage;
class TEditControls;
class TFileControls;
class TKeyboardEditing;
class TNewMachineForm;
class TQtUserInterface;
struct TCanvasItem;

// The About box belongs to the program body; the window only fills its texts
// and shows it.
class TAboutBox {
public:
    virtual ~TAboutBox() = default;
    virtual void SetTexts(const std::string& Caption, const std::string& AppName, const std::string& Copyright,
                          const std::string& Version) = 0;
    virtual void ShowModalOver(QWidget* Owner) = 0;
};

class TApplicationForm final : public QMainWindow, public TWindowPlacementTarget {
public:
    // ApplicationPath: the program's directory with its final separator.
    // Parameters: the command-line parameters after the program's name.
    // UserInterface: the message, input and file dialogs and the clipboard
    // (not owned); without one the window uses Qt's own.
    TApplicationForm(std::string ApplicationPath, std::vector<std::string> Parameters,
                     TUserInterface* UserInterface = nullptr, QWidget* Parent = nullptr);
    ~TApplicationForm() override;

    // The two other windows whose texts this one applies (not owned; may be
    // unset).
    void SetNewMachineForm(TNewMachineForm* Form) { NewMachineForm = Form; }
    void SetAboutForm(TAboutBox* Form) { AboutForm = Form; }

    // Hides the splash screen, which stays on top: called before the first
    // box of the start-up and once the start-up has ended, done or given up.
    std::function<void()> HideSplash;
    // How a context menu is shown; the default pops it up at the cursor and
    // waits. Tests replace it because a real popup blocks.
    std::function<void(QMenu& Menu)> PopupMenu;
    // The pause behind the splash screen, in ms (VOSTREL_SPLASH_MS, default 2000).
    int StartupPauseMs;
    bool StartupDone = false;

    // TWindowPlacementTarget.
    TWindowPlacement GetPlacement() const override;
    void SetMaximized(int Left, int Top) override;
    void SetNormal(int Left, int Top, int Width, int Height) override;

    // The action of a command of any feature's table (null for an unknown
    // id), and the tables themselves.
    QAction* Command(const std::string& Id) const;
    const std::vector<std::unique_ptr<TCommandTable>>& CommandTables() const;

    // Operations of the window that are not event handlers.
    void LoadIcons();
    void ApplyTranslation();
    void HandleKey(int Key, Qt::KeyboardModifiers Shift);
    void ShowAnimationResult();

    // Event handlers.
    void FormCreate();
    void FormShow();
    void ApplicationImageMouseDown(Qt::MouseButton Button, int X, int Y);
    void ApplicationImageMouseMove(int X, int Y);
    void ApplicationImageMouseUp(Qt::MouseButton Button);
    // File ▸ New machine: the new machine form, offering an assignment's alphabet.
    void OfferNewMachine();
    // After File ▸ Open or a recent file: the scroll bars follow the view
    // the controller fitted to the new machine; the caption and the surface
    // follow every outcome.
    void ShowOpenedMachine(bool Opened);

    std::unique_ptr<TApplicationControl> AppControl;
    bool StateDragging = false;

    // Components.
    QToolBar* ToolBar;
    TApplicationImage* ApplicationImage;
    QMenu *FileMenu, *SettingsMenu, *LanguageMenu;
    QMenu* ViewMenu;
    void StackPanels();
    // The Animation menu, the trace panel and the verdict; the View menu,
    // the scroll bars, zooming, panning and the status bar.
    TAnimationControls& AnimationControls() { return *Animations; }
    TViewControls& ViewControls() { return *Views; }
    // The Tests panel with the language at a glance, and assignments.
    class TTestsDock* TestsDock = nullptr;
    class TAssignmentDock* AssignmentDock = nullptr;
    class TEquivalenceDock* EquivalenceDock = nullptr;
    // Keyboard editing, the accessible drawing, the Transitions panel and the
    // keyboard overview (keyboard_editing.cpp, transitions_panel.cpp).
    TKeyboardEditing& Keyboard() { return *KeyboardCtl; }
    // The window's side of editing and the tools (the Edit and Tools menus,
    // the context menus) and of the files (recent files, dialogs, caption).
    TEditControls& EditControls() { return *EditCtl; }
    TFileControls& FileControls() { return *FileCtl; }
    // Recovery copies of the unsaved work (recovery_feature.cpp).
    std::unique_ptr<class TRecoveryFeature> Recovery;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend struct TWindowTables;
    std::unique_ptr<TCommandActions> Commands;
    std::unique_ptr<TEditControls> EditCtl;
    std::unique_ptr<TFileControls> FileCtl;
    std::unique_ptr<TKeyboardEditing> KeyboardCtl;
    std::unique_ptr<TAnimationControls> Animations;
    std::unique_ptr<TViewControls> Views;
    void MountCommands();
    void CreateComponents();
    void CreateToolbar();
    void CreateMainMenu();
    bool StatusPending = false;
    // The document's revision the panels last followed.
    std::uint64_t SeenRevision = 0;
    bool AskNumber(const std::string& CaptionKey, const std::string& PromptKey, std::string& Text);
    void PauseBehindSplash();
    std::string Text(const std::string& Key) const;

    std::string ApplicationPath;
    std::vector<std::string> Parameters;
    std::unique_ptr<TQtUserInterface> OwnUserInterface;
    // Every box goes through this one, which first ends the splash screen.
    std::unique_ptr<TUserInterface> Boxes;
    bool SplashUp = true;
    void EndSplash();
    // Qt's own texts (the buttons of message boxes and file dialogs) in the
    // language of the language file; the file names Qt's catalogue.
    std::unique_ptr<class QTranslator> QtTranslator;
    std::string QtLanguage;
    void ApplyQtTranslation();
    TUserInterface* UserInterface;
    TNewMachineForm* NewMachineForm = nullptr;
    TAboutBox* AboutForm = nullptr;
    // A key the focused scroll bar has already handled, so that it is not
    // handled again when it travels on to the window.
    const QEvent* ScrollBarKeyEvent = nullptr;
    bool Shown = false;
};
