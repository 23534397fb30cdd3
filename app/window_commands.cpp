// The command tables of the window's features: files, export, settings,
// the edit tools and history, the state and transition menus, the sentence
// tests, the tools and the view. Each row says what the command is and does;
// the window lays the rows out in its menus, tool bar and popup menus.
#include <QAction>
#include <QStatusBar>
#include <QStyle>

#include "app/tools_feature.h"
#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/conversion_actions.h"
#include "app/edit_controls.h"
#include "app/file_controls.h"
#include "app/keyboard_editing.h"
#include "app/main_window.h"
#include "app/window_tables.h"
#include "app/new_machine_form.h"
#include "app/picture_commands.h"
#include "app/state_kinds.h"
#include "app/surface_widget.h"
#include "app/zoom.h"
#include "model/machine.h"

namespace {

// Builds tables of command rows, where a row holds an id, a text key, an icon, shortcuts and a
// handler, and mounts them on the window. The builders only describe commands: their handlers run
// later, so they hold the form by reference and copy the small locals they need. A typical handler
// calls one feature of the controller and then asks for a redraw or refreshes the window's texts.
// MountCommands has to run before Command can find an action or CommandTables can be called, and
// it makes the control objects first because handlers reach them through the form.
constexpr int CopiedMessageMs = 4000;  // how long the status bar says the picture was copied

}  // namespace


// Rows that can change the open machine or its file finish by refreshing the window: closing and
// saving call ApplyTranslation, opening hands its result to ShowOpenedMachine. C is captured by
// copy because the local is gone once the table is returned, while W has to outlive the table.
TCommandTable TWindowTables::Files(TApplicationForm& W) {
    const TControl C{W};
    const char* Menu = "Mainmenu_icons";
    return {"files",
            {Idle("newMachine", "menunewmachine", Strip(Menu, 0), {QKeySequence(Qt::CTRL | Qt::Key_N)},
                  [&W] { W.OfferNewMachine(); }),
             Idle("closeMachine", "menuclosemachine", Strip(Menu, 1), {},
                  [&W, C] {
                      // The machine is closed first, so that the surface and the texts refreshed
                      // after it show the window without it.
                      C->Files().CloseMachine(false);
                      W.Views->UpdateSurface();
                      W.ApplyTranslation();
                  }),
             Idle("saveMachine", "menusavemachine", Strip(Menu, 2), {QKeySequence(Qt::CTRL | Qt::Key_S)},
                  [&W, C] {
                      C->Files().SaveMachine(W.FileControls().SaveDialog());
                      W.ApplyTranslation();
                  }),
             Idle("saveMachineAs", "menusavemachineas", Strip(Menu, 3), {},
                  [&W, C] {
                      C->Files().SaveMachineAs(W.FileControls().SaveDialog());
                      W.ApplyTranslation();
                  }),
             Idle("openMachine", "menuopenmachine", Strip(Menu, 4), {QKeySequence(Qt::CTRL | Qt::Key_O)},
                  [&W, C] { W.ShowOpenedMachine(C->Files().OpenMachine(W.FileControls().OpenDialog())); }),
             Idle("exit", "menuexit", Strip(Menu, 5), {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [&W] { W.close(); })}};
}

TCommandTable TWindowTables::Export(TApplicationForm& W) {
    const TControl C{W};
    return {"export",
            {Idle("exportPicture", "export_menu_picture", {}, {}, [C] { C->Pictures().ExportPicture(); }),
             Idle("copyPicture", "export_menu_copy_picture", {}, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
                  [&W, C] {
                      // The message appears only when the copy reports success, and the status bar
                      // takes it away by itself after 4000 ms.
                      if (C->Pictures().CopyPictureToClipboard())
                          W.statusBar()->showMessage(QString::fromUtf8(W.Text("export_copied").c_str()),
                                                     CopiedMessageMs);
                  })}};
}

TCommandTable TWindowTables::Settings(TApplicationForm& W) {
    const TControl C{W};
    const char* Menu = "Mainmenu_icons";
    // Makes one handler per language. Name is kept as a bare pointer, which holds because the
    // callers pass string literals; a temporary string's buffer would be gone by the time the
    // command runs.
    const auto Language = [&W, C](const char* Name) {
        return [&W, C, Name] {
            // The language changes before anything is shown again. Draw then repaints at once
            // instead of queueing a request, and it fetches the text before the remaining sentence
            // anew through the context.
            C->SetLanguage(Name);
            W.ApplyTranslation();
            C->ViewFeature().Draw();
        };
    };
    return {"settings",
            {Plain("languageSlovak", "menulangslovak", Strip(Menu, 7), {}, Language("default")),
             Plain("languageEnglish", "menulangenglish", Strip(Menu, 8), {}, Language("en")),
             Plain("about", "menuabout", {}, {}, [&W] {
                 if (W.AboutForm) W.AboutForm->ShowModalOver(&W);
             })}};
}

// The three tools of the surface, the grid and the history.
TCommandTable TWindowTables::Editing(TApplicationForm& W) {
    const TControl C{W};
    const char* Bar = "Toolbar_icons";
    // Picking a tool puts the other two down.
    const auto Pick = [&W](const char* Other1, const char* Other2) {
        // The handler looks the other two actions up by id when it runs, since no actions exist
        // yet while the table is being built. Both ids must be mounted by then, as the result is
        // used without a null check. F3, for example, clears newTransitionTool and selectTool and
        // leaves newStateTool alone.
        return [&W, Other1, Other2] {
            W.Command(Other1)->setChecked(false);
            W.Command(Other2)->setChecked(false);
        };
    };
    // The row starts with an empty handler and gets Run afterwards, because this command needs the
    // new check state and not just the news that it was chosen.
    TCommand Grid = Tool(Plain("snapToGrid", "toolbarsnaptogrid", Strip(Bar, 3), {QKeySequence(Qt::Key_F5)}, {}),
                         TCheck::Toggle);
    // No redraw is requested: the choice is stored in the settings, and neither the grid nor the
    // machine is drawn from it.
    Grid.Run = [C](bool On) { C->ViewFeature().SetSnapToGrid(On); };
    return {"editing",
            {Tool(Plain("selectTool", "toolbarselect", Strip(Bar, 0), {QKeySequence(Qt::Key_F2)},
                        Pick("newStateTool", "newTransitionTool")),
                  TCheck::Radio),
             Tool(Plain("newStateTool", "toolbarnewstate", Strip(Bar, 1), {QKeySequence(Qt::Key_F3)},
                        Pick("newTransitionTool", "selectTool")),
                  TCheck::Radio),
             Tool(Plain("newTransitionTool", "toolbarneweventline", Strip(Bar, 2), {QKeySequence(Qt::Key_F4)},
                        Pick("selectTool", "newStateTool")),
                  TCheck::Radio),
             Grid,
             Idle("undo", "undo_undo", ThemeIcon("edit-undo", QStyle::SP_ArrowBack), {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                  [C] {
                      // The history changes the machine first and the redraw is requested after
                      // it, so the next drawing shows the restored state. Redo below keeps the
                      // same order.
                      C->Editing().History().Undo();
                      C->ViewFeature().RequestRedraw();
                  }),
             Idle("redo", "undo_redo", ThemeIcon("edit-redo", QStyle::SP_ArrowForward),
                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}, [C] {
                      C->Editing().History().Redo();
                      C->ViewFeature().RequestRedraw();
                  })}};
}

// Rows are appended in order: the state kinds, then making the state first, turning its arrow, and
// deletion. The kinds come from StateKinds, so an entry added there gets a row here without
// further code.
TCommandTable TWindowTables::StateMenu(TApplicationForm& W) {
    const TControl C{W};
    const char* Menu = "Statemenu_icons";
    TCommandTable Table{"states", {}};
    // One row for the four kinds of a state.
    for (const TStateKindName& Kind : StateKinds)
        Table.Rows.push_back(Idle(Kind.CommandId, Kind.TextKey, Strip(Menu, Kind.Frame), {}, [C, Kind = Kind.Kind] {
            // Kind is this row's own copy of the enum value, taken when the row was made.
            // Capturing the loop's reference by reference instead would tie the handler to a loop
            // that has long ended.
            C->Editing().SetSelectedStateKind(Kind);
            C->ViewFeature().RequestRedraw();
        }));
    TCommand First = Idle("makeFirst", "statepum_make_first", Strip(Menu, 4), {}, [C] {
        C->Editing().MakeSelectedStateFirst();
        C->ViewFeature().RequestRedraw();
    });
    // Asked of the current selection whenever it is called, so the command is unavailable for a
    // state that already is the first one.
    First.Enabled = [C] { return !C->Editing().IsFirstStateSelected(); };
    Table.Rows.push_back(First);
    Table.Rows.push_back(Idle("rotateFirstArrow", "statepum_fs_rotate_arrow", Strip(Menu, 5), {}, [&W, C] {
        std::string Answer;
        // A false answer leaves before anything changes, so neither the angle is set nor a redraw
        // requested. Otherwise Answer holds the typed text, which ParseAngle turns into the value
        // to set.
        if (!W.AskNumber("rotate_first_state_arrow_caption", "rotate_first_state_arrow_prompt", Answer)) return;
        C->Editing().SetFirstStateArrowAngle(ParseAngle(Answer));
        C->ViewFeature().RequestRedraw();
    }));
    Table.Rows.push_back(Idle("deleteState", "statepum_delete", Strip(Menu, 6), {}, [C] {
        C->Editing().DeleteSelected();
        C->ViewFeature().RequestRedraw();
    }));
    return Table;
}

TCommandTable TWindowTables::TransitionMenu(TApplicationForm& W) {
    const TControl C{W};
    const char* Menu = "Eventmenu_icons";
    // A loop's radius and rotation, typed as numbers.
    const auto AskLoop = [&W, C](const char* CaptionKey, const char* PromptKey, bool Radius) {
        // One body serves both loop commands: Radius chooses between ParseRadius with the radius
        // setter and ParseAngle with the rotation setter. The two keys are pointers to string
        // literals, so copying the pointers is enough.
        return [&W, C, CaptionKey, PromptKey, Radius] {
            std::string Answer;
            if (!W.AskNumber(CaptionKey, PromptKey, Answer)) return;
            if (Radius) C->Editing().SetSelectedTransitionRadius(ParseRadius(Answer));
            else C->Editing().SetSelectedTransitionRotation(ParseAngle(Answer));
            C->ViewFeature().RequestRedraw();
        };
    };
    // Shared by the radius and rotation rows, which make sense only for a transition that is a
    // loop.
    const auto OnLoop = [C] { return C->Editing().IsLoopSelected(); };
    TCommand Symbols = Idle("editSymbols", "eventpum_edit_symbols", Strip(Menu, 0), {}, [C] {
        C->Editing().EditTransitionSymbols();
        C->ViewFeature().RequestRedraw();
    });
    // An else transition has its symbol editing turned off, while the other rows of this menu do
    // not look at that.
    Symbols.Enabled = [C] { return !C->Editing().IsElseTransitionSelected(); };
    TCommand Radius = Idle("loopRadius", "eventpum_set_radius", Strip(Menu, 3), {},
                           AskLoop("set_state_event_radius_caption", "set_state_event_radius_prompt", true));
    Radius.Enabled = OnLoop;
    TCommand Rotation = Idle("loopRotation", "eventpum_rotate", Strip(Menu, 1), {},
                             AskLoop("rotate_state_event_caption", "rotate_state_event_prompt", false));
    Rotation.Enabled = OnLoop;
    // The action has already turned its check mark over when run.
    TCommand Label = Idle("transitionLabel", "eventpum_label_display", Strip(Menu, 4, 5), {}, {});
    // Run receives the state after the click: unticking passes false and hides the label, ticking
    // passes true and shows it. Negating On here would turn the label the wrong way.
    Label.Check = TCheck::Toggle;
    Label.On = true;
    Label.Run = [C](bool On) {
        C->Editing().SetSelectedLabelVisible(On);
        C->ViewFeature().RequestRedraw();
    };
    return {"transitions",
            {Symbols, Radius, Rotation, Label, Idle("deleteTransition", "eventpum_delete", Strip(Menu, 2), {}, [C] {
                 C->Editing().DeleteSelected();
                 C->ViewFeature().RequestRedraw();
             })}};
}

// The two tests report differently. The plain one has its result when TestSentence returns and
// passes it straight on; the animated one is given a callback that shows the result.
TCommandTable TWindowTables::Tests(TApplicationForm& W) {
    const TControl C{W};
    const char* Bar = "Toolbar_icons";
    return {"tests",
            {Tool(Idle("testSentence", "toolbartestsentence", Strip(Bar, 4), {QKeySequence(Qt::Key_F6)},
                       [&W, C] { W.Animations->ShowTestResult(C->AnimationFeature().TestSentence()); }),
                  TCheck::None),
             Tool(Idle("testSentenceAnimated", "toolbartestsentenceanimated", Strip(Bar, 5), {QKeySequence(Qt::Key_F7)},
                       [&W, C] {
                           // Hidden before the animation is started, so the verdict of an earlier
                           // test does not stand beside the new run.
                           W.Animations->HideVerdictBar();
                           C->AnimationFeature().AnimateSentence([&W] { W.ShowAnimationResult(); });
                       }),
                  TCheck::None)}};
}

TCommandTable TWindowTables::Tools(TApplicationForm& W) {
    const TControl C{W};
    // The machine is checked first, and the animation is asked about only when there is one.
    // Compare and Minimise both take this as their Enabled test, so neither is offered without a
    // machine or during an animation.
    const auto Usable = [C] { return C->HasMachine() && !C->AnimationFeature().IsRunning(); };
    TCommand Compare = Idle("compare", "tools_compare", {}, {}, [&W, C] {
        // The callback refers to the form, so the form must still exist when it is called.
        C->Tools().CompareWith(W.EditControls().CompareDialog(), [&W] { W.ShowAnimationResult(); });
        C->ViewFeature().RequestRedraw();
    });
    Compare.Enabled = Usable;
    TCommand Minimise = Idle("minimise", "tools_minimise", {}, {}, [C] {
        C->Tools().MinimiseMachine();
        C->ViewFeature().RequestRedraw();
    });
    Minimise.Enabled = Usable;
    return {"tools", {Compare, Minimise}};
}

TCommandTable TWindowTables::View(TApplicationForm& W) {
    const TControl C{W};
    // Zooming keeps the middle of the surface in place.
    const auto ZoomTo = [&W, C](double (*Step)(double)) {
        // Step is a plain function pointer, so only functions and lambdas without captures fit,
        // such as the one for 100 %, which ignores the current zoom and returns 1.0. The zoom and
        // the image size are read at each run; an 800 by 600 image gives the anchor (400, 300).
        return [&W, C, Step] {
            W.Views->ZoomAbout(Step(C->ViewFeature().Zoom()), W.ApplicationImage->width() / 2, W.ApplicationImage->height() / 2);
        };
    };
    TCommandTable Table{
        "view",
        {Plain("zoomIn", "menuzoomin", {}, {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
               ZoomTo(ZoomStepIn)),
         Plain("zoomOut", "menuzoomout", {}, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, ZoomTo(ZoomStepOut)),
         Plain("zoomReset", "menuzoomreset", {}, {QKeySequence(Qt::CTRL | Qt::Key_0)},
               ZoomTo([](double) { return 1.0; })),
         Idle("zoomFit", "menuzoomfit", {}, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)}, [&W, C] {
             // Called with its default limit of 2.0. For states at X 0 and 80 on one row in an 800
             // by 600 view, the margins make 200 by 120, the ratios are 4 and 5, and the smaller
             // is cut to 2; the horizontal offset becomes -80. The scroll bars must then take
             // these offsets, as the next scroll or resize reads the view from them.
             C->ViewFeature().FitMachine();
             W.Views->ShowOffsets();
         })}};
    TCommand Numbers = Plain("stateNumbers", "menustatenumbers", {}, {}, {});
    Numbers.Check = TCheck::Toggle;
    // The tick is read from the view feature, which loads the choice from the settings, so the
    // menu keeps no second copy that could drift.
    Numbers.Checked = [C] { return C->ViewFeature().StateNumbers(); };
    // SetStateNumbers saves the choice and requests the redraw itself, and does nothing when the
    // value is unchanged. SetCompactLabels below works the same way.
    Numbers.Run = [C](bool On) { C->ViewFeature().SetStateNumbers(On); };
    Table.Rows.push_back(Numbers);
    TCommand Compact = Plain("compactLabels", "menucompactlabels", {}, {}, {});
    Compact.Check = TCheck::Toggle;
    Compact.Checked = [C] { return C->ViewFeature().CompactLabels(); };
    Compact.Run = [C](bool On) { C->ViewFeature().SetCompactLabels(On); };
    Table.Rows.push_back(Compact);
    // One row for the three looks.
    static const char* const Looks[3][2] = {
        {"lookClassic", "menulookclassic"}, {"lookModern", "menulookmodern"}, {"lookDark", "menulookdark"}};
    // Index is both the row in Looks and the look's number, so the order must stay Classic 0,
    // Modern 1, Dark 2. Swapping two rows would make a menu entry switch to the other's look.
    for (int Index = 0; Index < 3; ++Index) {
        TCommand Look = Plain(Looks[Index][0], Looks[Index][1], {}, {}, {});
        Look.Check = TCheck::Radio;
        Look.Group = "look";
        Look.Checked = [C, Index] { return C->ViewFeature().Look() == Index; };
        Look.Run = [&W, C, Index](bool) {
            // The look is set first, so that the window is styled after the new value is in place.
            // The check state is ignored because choosing a row means that look; choosing the
            // current one leaves SetLook without effect.
            C->ViewFeature().SetLook(Index);
            W.Views->ApplyWindowLook();
        };
        Table.Rows.push_back(Look);
    }
    return Table;
}

// The order follows the constructor arguments: Commands comes first because other controls take
// it, and EditCtl precedes KeyboardCtl, which takes it too. Some callbacks use controls made
// later, such as FileCtl in EditCtl's and Views in Animations', so they must not be called until
// those exist. The tables are mounted last.
void TApplicationForm::MountCommands() {
    // The null check lets this be asked before the controller exists; it then answers that no
    // animation is running.
    Commands = std::make_unique<TCommandActions>(*this, [this] { return AppControl && AppControl->AnimationFeature().IsRunning(); });
    EditCtl = std::make_unique<TEditControls>(*this, *Commands, PopupMenu,
                                              [this] { setWindowTitle(QString::fromStdString(FileCtl->Caption())); });
    FileCtl = std::make_unique<TFileControls>(*this, [this](bool Opened) { ShowOpenedMachine(Opened); });
    KeyboardCtl = std::make_unique<TKeyboardEditing>(*this, *Commands, *EditCtl);
    Animations = std::make_unique<TAnimationControls>(*this, *Commands, *UserInterface, [this] { Views->SyncView(); });
    Views = std::make_unique<TViewControls>(*this, *Commands, [this] { Animations->RestyleVerdictBar(); });
    for (auto* Table : {&TWindowTables::Files, &TWindowTables::Export, &TWindowTables::Settings,
                        &TWindowTables::Editing, &TWindowTables::StateMenu, &TWindowTables::TransitionMenu,
                        &TWindowTables::Tests, &TWindowTables::Tools, &TWindowTables::View,
                        &TWindowTables::Animation, &TWindowTables::TestsPanel, &TWindowTables::Assignments,
                        &TWindowTables::Help})
        Commands->Mount(Table(*this));
    // Both lambdas fetch from AppControl when called, not now. The second spells out its reference
    // return type, since a lambda would otherwise return a copy of the feature.
    Commands->Mount(ConversionCommands([this] { return AppControl->Context(); },
                                       [this]() -> TToolsFeature& { return AppControl->Tools(); }));
}

// Gives null until MountCommands has created the actions, so callers that may run earlier have to
// check.
QAction* TApplicationForm::Command(const std::string& Id) const {
    return Commands ? Commands->Action(Id) : nullptr;
}

// Has no such null check, so it may be called only after MountCommands. The reference belongs to
// Commands and must not be kept beyond it.
const std::vector<std::unique_ptr<TCommandTable>>& TApplicationForm::CommandTables() const {
    return Commands->Tables();
}
