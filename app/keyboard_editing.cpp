/*
 * Turns keys and accessible actions on the canvas into calls of the editing feature, around one
 * focused item, a state or a transition. Create hooks the callbacks into the canvas, CanvasKey and
 * CanvasItemAction answer them, and Detach unhooks them. Machine data is copied out under the
 * machine lock, and the editing calls are made after the lock is released. After a change,
 * FollowMachine brings the focus, the spoken names and the panel back in line with the machine.
 * PendingSource carries the first half of a new transition from one Enter to the next.
 */
#include "app/keyboard_editing.h"
#include "app/qt_text.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>

#include "app/accessible_surface.h"
#include "app/animation_feature.h"
#include "app/document.h"
#include "app/view_feature.h"
#include "app/canvas_items.h"
#include "app/command_table.h"
#include "app/edit_controls.h"
#include "app/editing_feature.h"
#include "app/state_kinds.h"
#include "app/surface_widget.h"
#include "app/transitions_panel.h"
#include "model/machine.h"
#include "render/view_mapping.h"

namespace {


// One arrow press moves a state by a grid cell.
constexpr int GridStep = 20;
// A state added by the keyboard keeps this far from the others' centres.
constexpr int StateSpacing = 100;
// With a spacing of 100, the search reaches 30 * 100 = 3000 model units from the anchor along each
// axis, then gives up without adding a state.
constexpr int RingsTried = 30;

}  // namespace

// Keeps references only, so the three objects must outlive this one. The canvas, the panel and the
// menu stay null until Create.
TKeyboardEditing::TKeyboardEditing(QMainWindow& Window, TCommandActions& Commands, TEditControls& Menus)
    : Window(Window), Commands(Commands), Menus(Menus) {}

// The command's action is the only record of whether a tool is on. Its result is dereferenced
// unchecked, so Id must name an existing command.
bool TKeyboardEditing::ToolChecked(const char* Id) const {
    return Commands.Action(Id)->isChecked();
}

// Call once, before any key or machine change arrives. Features is filled first, because the panel
// is built from it and the callbacks dereference it.
void TKeyboardEditing::Create(TCanvasFeatures Value, TApplicationImage& Surface, QMenu& ViewMenu) {
    // Copies Value; the move into the canvas further down may leave it empty, so the two cannot
    // change places.
    Features.emplace(Value);
    Canvas = &Surface;
    InstallSurfaceAccessibility();
    Canvas->Attach(std::move(Value));
    Canvas->OnKey = [this](int Key, Qt::KeyboardModifiers Keys) { return CanvasKey(Key, Keys); };
    Canvas->OnItemAction = [this](const TCanvasItem& Item, const QString& Action) { CanvasItemAction(Item, Action); };
    // Replaces whatever SetPopupAt gave earlier, so a substitute has to be set after Create.
    // QMenu::exec returns only when the menu closes, which is why no caller may hold the machine
    // lock here.
    PopupAt = [this](QMenu& Menu, QPoint At) { Menu.exec(Canvas->mapToGlobal(At)); };

    // The window is the Qt parent and deletes the panel; this class keeps a plain pointer.
    TransitionsPanel = new TTransitionsPanel(*Features, &Window);
    TransitionsPanel->OnEdited = [this] { Features->View.RequestRedraw(); };
    Window.addDockWidget(Qt::RightDockWidgetArea, TransitionsPanel);
    TransitionsPanel->hide();
    // Qt's own checkable action: it shows and hides the dock and stays in step when the user
    // closes it.
    TransitionsPanelAction = TransitionsPanel->toggleViewAction();
    ViewMenu.addSeparator();
    ViewMenu.addAction(TransitionsPanelAction);

    // Created without a title; ApplyTexts supplies it in the current language.
    HelpMenu = Window.menuBar()->addMenu(QString());
    Commands.Fill(*HelpMenu, {"keyboardOverview"});
}

// Does nothing before Create, when both pointers are null. The two callbacks capture this object,
// so they must not stay in a canvas that may outlive it.
void TKeyboardEditing::Detach() {
    if (TransitionsPanel) TransitionsPanel->Detach();
    if (!Canvas) return;
    Canvas->Detach();
    Canvas->OnKey = nullptr;
    Canvas->OnItemAction = nullptr;
}

// The panel pointer stands for everything Create makes, so a call before Create is ignored.
void TKeyboardEditing::ApplyTexts() {
    if (!TransitionsPanel) return;
    TransitionsPanel->ApplyTexts();
    TransitionsPanelAction->setText(Q(Features->Context.Text("transitions_panel_menu")));
    HelpMenu->setTitle(Q(Features->Context.Text("keyboard_help_menu")));
    // The spoken names changed with the language.
    AnnounceSurfaceChanges(Canvas);
}

// Cheap to call after every change: a digest of what the canvas shows is compared with the last
// one, and an equal digest ends the call. Needs Create to have run.
void TKeyboardEditing::FollowMachine() {
    {
        TMachineGuard Guard(MachineLock());
        const TMachine* Machine = Features->Context.Document.Machine.get();
        const TSelection& Selection = Features->Editing.Selection();
        // Setting the lowest bit keeps a machine's digest from being 0, which stands for no
        // machine: a digest of 0 becomes 1, one of 6 becomes 7.
        const std::uint64_t Digest =
            Machine ? CanvasDigest(*Machine, Selection, Features->View.CompactLabels()) | 1 : 0;
        if (Digest == CanvasShown) return;
        CanvasShown = Digest;
        // The keyboard's place follows a new selection made by the mouse or
        // the panel, and leaves what is gone.
        const TCanvasItem Selected = Machine ? SelectedCanvasItem(*Machine, Selection) : TCanvasItem{};
        // A selection wins over the old focus. With nothing selected the focus stays as long as
        // its item exists, so clearing the selection does not lose the keyboard's place.
        if (Selected.State >= 0) Canvas->Focus = Selected;
        else if (!Machine || !CanvasItemExists(*Machine, Canvas->Focus)) Canvas->Focus = {};
    }
    // From here on the lock is released, so repainting, announcing and refreshing the panel do not
    // run under it.
    Canvas->update();
    AnnounceSurfaceChanges(Canvas);
    if (TransitionsPanel) TransitionsPanel->FollowMachine();
}

// Item must exist in the machine, as nothing is checked here: CanvasKey passes an entry of the
// list it has just built, AddStateNearFocus the state it has just added.
void TKeyboardEditing::FocusCanvasItem(const TCanvasItem& Item) {
    Canvas->Focus = Item;
    // The new-transition tool picks with Enter; elsewhere the focus selects,
    // so Delete and the menus act on what the ring shows.
    if (!ToolChecked("newTransitionTool")) {
        if (Item.IsState()) Features->Editing.SelectState(Item.State);
        else if (Item.IsTransition()) Features->Editing.SelectTransition(Item.State, Item.Transition);
        Features->View.RequestRedraw();
    }
    Canvas->update();
    AnnounceSurfaceFocus(Canvas);
}

// True means the key was used; false leaves it to others, as happens without a machine or while
// the program is busy.
bool TKeyboardEditing::CanvasKey(int Key, Qt::KeyboardModifiers Keys) {
    if (!(Features->Context.Document.Machine != nullptr) || Features->Context.Busy()) return false;
    // Shift is not counted as a modifier here, because Shift+F10 has to get through to the switch.
    const bool Plain = !(Keys & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    TCanvasItem Focus = Canvas->Focus;
    std::vector<TCanvasItem> Items;
    TModelPoint At;
    QRect Box;
    {
        TMachineGuard Guard(MachineLock());
        const TMachine& Machine = *Features->Context.Document.Machine;
        // Only the local copy is cleared. The check must come before the position is read, since
        // Focus.State is used as an index into States.
        if (!CanvasItemExists(Machine, Focus)) Focus = {};
        Items = CanvasItems(Machine);
        if (Focus.IsState()) At = {Machine.States[Focus.State]->X, Machine.States[Focus.State]->Y};
        const TViewFeature& View = Features->View;
        Box = CanvasItemRect(Machine, Focus, View.Mapping(), View.Display().PickRadius);
    }

    // A source picked with the new-transition tool waits only while it is on.
    if (!ToolChecked("newTransitionTool")) PendingSource = -1;

    if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab) {
        const bool Back = Key == Qt::Key_Backtab || (Keys & Qt::ShiftModifier);
        const auto Here = std::find(Items.begin(), Items.end(), Focus);
        const int Count = static_cast<int>(Items.size());
        int Next;
        // With three items and no focus, Tab starts at 0 and Shift+Tab at 2. From item 2, Tab
        // gives 3, which is past the end.
        if (Here == Items.end()) Next = Back ? Count - 1 : 0;
        else Next = static_cast<int>(Here - Items.begin()) + (Back ? -1 : 1);
        // Past either end the focus leaves the drawing for the next widget.
        if (Count == 0 || Next < 0 || Next >= Count) {
            Canvas->Focus = {};
            Canvas->update();
            return false;
        }
        FocusCanvasItem(Items[Next]);
        return true;
    }
    if (!Plain) return false;
    switch (Key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!Focus.IsState()) return false;
        const int DX = Key == Qt::Key_Left ? -GridStep : Key == Qt::Key_Right ? GridStep : 0;
        const int DY = Key == Qt::Key_Up ? -GridStep : Key == Qt::Key_Down ? GridStep : 0;
        // The step is counted from the current place, not from a grid line: a state at X 205 is
        // sent to 225 by the right arrow.
        Features->Editing.MoveStateTo(Focus.State, At.X + DX, At.Y + DY);
        Features->View.RequestRedraw();
        return true;
    }
    case Qt::Key_Escape:
        // Escape is used up only when a picked source is waiting; otherwise it is passed on.
        if (PendingSource < 0) return false;
        PendingSource = -1;
        return true;
    case Qt::Key_Insert:
        AddStateNearFocus();
        return true;
    case Qt::Key_Menu:
    case Qt::Key_F10:
        if (Key == Qt::Key_F10 && !(Keys & Qt::ShiftModifier)) return false;
        if (Focus.IsState()) {
            // While the new-transition tool is on, moving the focus selects nothing, so the item
            // is selected here before its menu is prepared.
            Features->Editing.SelectState(Focus.State);
            Menus.PrepareStateMenu();
            PopupAt(Menus.StateMenu(), Box.center());
        } else if (Focus.IsTransition()) {
            Features->Editing.SelectTransition(Focus.State, Focus.Transition);
            Menus.PrepareTransitionMenu();
            PopupAt(Menus.TransitionMenu(), Box.center());
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ToolChecked("newTransitionTool") && Focus.IsState()) {
            // The first Enter picks the source, the second the target; the
            // pair is joined as two clicks would, whatever was selected
            // before.
            if (PendingSource < 0 || PendingSource >= static_cast<int>(Items.size()) ||
                !Items[PendingSource].IsState()) {
                // Also reached when the earlier pick no longer fits the list. With 4 picked and
                // only three items left, Enter on state 1 makes 1 the new source.
                PendingSource = Focus.State;
                Features->Editing.SelectState(Focus.State);
            } else {
                const int Source = PendingSource;
                // Cleared before the transition is made, so the next Enter starts a new pair.
                PendingSource = -1;
                Features->Editing.SelectState(Source);
                Features->Editing.SelectState(Focus.State);
                Features->Editing.NewTransition();
            }
        } else if (Focus.IsState()) {
            Features->Editing.SelectState(Focus.State);
        } else if (Focus.IsTransition()) {
            Features->Editing.SelectTransition(Focus.State, Focus.Transition);
        }
        Features->View.RequestRedraw();
        return true;
    default:
        return false;
    }
}

// Starts from the focused state, or from the middle of the view when no state has the focus. The
// machine must exist, which CanvasKey has checked.
void TKeyboardEditing::AddStateNearFocus() {
    const TViewFeature& Shown = Features->View;
    const TViewMapping View = Shown.Mapping();
    TModelPoint Anchor{View.ModelX(Shown.Width() / 2), View.ModelY(Shown.Height() / 2)};
    std::size_t Before;
    {
        TMachineGuard Guard(MachineLock());
        const TMachine& Machine = *Features->Context.Document.Machine;
        if (Canvas->Focus.IsState() && CanvasItemExists(Machine, Canvas->Focus)) {
            const TState& State = *Machine.States[Canvas->Focus.State];
            Anchor = {State.X, State.Y};
        }
        Before = Machine.States.size();
    }
    // Rings of places round the anchor, nearest first: right, below, left,
    // above, then the corners.
    static constexpr int Directions[][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // For an anchor at (200, 100) the places are (200, 100), then (300, 100), (200, 200), (100,
    // 100), (200, 0), then the corners from (300, 200) on.
    for (int Ring = 0; Ring <= RingsTried; ++Ring) {
        for (const auto& Direction : Directions) {
            const int X = Anchor.X + Direction[0] * Ring * StateSpacing;
            const int Y = Anchor.Y + Direction[1] * Ring * StateSpacing;
            bool Free;
            {
                TMachineGuard Guard(MachineLock());
                Free = !Features->Context.Document.Machine->PositionCollides(X, Y, nullptr);
            }
            // AddStateAt takes surface coordinates, so the model place is converted back. Whether
            // a state was really added is judged by the count below; if not, the search goes on.
            if (Free) Features->Editing.AddStateAt(View.SurfaceX(X), View.SurfaceY(Y));
            std::size_t After;
            {
                TMachineGuard Guard(MachineLock());
                After = Features->Context.Document.Machine->States.size();
            }
            if (After > Before) {
                // The new state is taken to be the last one: four states becoming five puts the
                // focus on index 4. The -1 says that no transition is meant.
                FocusCanvasItem({static_cast<int>(After) - 1, -1});
                Features->View.RequestRedraw();
                return;
            }
            // In ring 0 every direction gives the anchor itself, so one try is enough.
            if (Ring == 0) break;
        }
    }
}

// The item is selected first because the editing calls below work on the selection. An action with
// an unknown name therefore changes the selection and nothing else.
void TKeyboardEditing::CanvasItemAction(const TCanvasItem& Item, const QString& Action) {
    if (Features->Context.Busy() || !(Features->Context.Document.Machine != nullptr)) return;
    if (Item.IsState()) Features->Editing.SelectState(Item.State);
    else if (Item.IsTransition()) Features->Editing.SelectTransition(Item.State, Item.Transition);
    else return;
    for (const TStateKindName& Kind : StateKinds)
        if (Action == QLatin1String(Kind.AccessibleAction)) Features->Editing.SetSelectedStateKind(Kind.Kind);
    if (Action == QLatin1String("make-first")) Features->Editing.MakeSelectedStateFirst();
    else if (Action == QLatin1String("delete")) Features->Editing.DeleteSelected();
    Features->View.RequestRedraw();
}
