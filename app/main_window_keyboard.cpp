// The window's keyboard editing: the canvas focus walked by Tab and Shift+Tab
// with a ring on the surface, arrows moving the focused state a grid step,
// Insert adding a state beside it, the menu key opening its menu and Enter
// picking it for a new transition; the accessible items' actions; the
// Transitions panel and the keyboard overview.
#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/editing_feature.h"
#include "app/accessible_surface.h"
#include "app/canvas_items.h"
#include "app/edit_controls.h"
#include "app/file_controls.h"
#include "app/main_window.h"
#include "app/state_kinds.h"
#include "app/surface_widget.h"
#include "app/transitions_panel.h"
#include "model/machine.h"
#include "render/view_mapping.h"

namespace {

QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// One arrow press moves a state by a grid cell.
constexpr int GridStep = 20;
// A state added by the keyboard keeps this far from the others' centres.
constexpr int StateSpacing = 100;
constexpr int RingsTried = 30;

}  // namespace

void TApplicationForm::CreateKeyboardEditing() {
    InstallSurfaceAccessibility();
    ApplicationImage->Control = AppControl.get();
    ApplicationImage->OnKey = [this](int Key, Qt::KeyboardModifiers Keys) { return CanvasKey(Key, Keys); };
    ApplicationImage->OnItemAction = [this](const TCanvasItem& Item, const QString& Action) {
        CanvasItemAction(Item, Action);
    };
    PopupMenuAt = [this](QMenu& Menu, QPoint At) { Menu.exec(ApplicationImage->mapToGlobal(At)); };

    TransitionsPanel = new TTransitionsPanel(*AppControl, this);
    TransitionsPanel->OnEdited = [this] { AppControl->ViewFeature().RequestRedraw(); };
    addDockWidget(Qt::RightDockWidgetArea, TransitionsPanel);
    TransitionsPanel->hide();
    TransitionsPanelAction = TransitionsPanel->toggleViewAction();
    ViewMenu->addSeparator();
    ViewMenu->addAction(TransitionsPanelAction);

    HelpMenu = menuBar()->addMenu(QString());
    Commands->Fill(*HelpMenu, {"keyboardOverview"});
}

// The surface and the panel outlive the controller, which goes first.
void TApplicationForm::DetachKeyboardEditing() {
    if (TransitionsPanel) TransitionsPanel->Detach();
    ApplicationImage->Control = nullptr;
    ApplicationImage->OnKey = nullptr;
    ApplicationImage->OnItemAction = nullptr;
}

void TApplicationForm::ApplyKeyboardTexts() {
    if (!TransitionsPanel) return;
    TransitionsPanel->ApplyTexts();
    TransitionsPanelAction->setText(Q(Text("transitions_panel_menu")));
    HelpMenu->setTitle(Q(Text("keyboard_help_menu")));
    // The spoken names changed with the language.
    AnnounceSurfaceChanges(ApplicationImage);
}

void TApplicationForm::FollowMachine() {
    {
        TMachineGuard Guard(MachineLock());
        const TMachine* Machine = AppControl->Document().Machine.get();
        const bool Compact = AppControl->ViewFeature().CompactLabels();
        const std::uint64_t Digest = Machine ? CanvasDigest(*Machine, AppControl->Editing().Selection(), Compact) | 1 : 0;
        if (Digest == CanvasShown) return;
        CanvasShown = Digest;
        // The keyboard's place follows a new selection made by the mouse or
        // the panel, and leaves what is gone.
        const TCanvasItem Selected = Machine ? SelectedCanvasItem(*Machine, AppControl->Editing().Selection()) : TCanvasItem{};
        if (Selected.State >= 0) ApplicationImage->Focus = Selected;
        else if (!Machine || !CanvasItemExists(*Machine, ApplicationImage->Focus)) ApplicationImage->Focus = {};
    }
    ApplicationImage->update();
    AnnounceSurfaceChanges(ApplicationImage);
    if (TransitionsPanel) TransitionsPanel->FollowMachine();
}

void TApplicationForm::FocusCanvasItem(const TCanvasItem& Item) {
    ApplicationImage->Focus = Item;
    // The new-transition tool picks with Enter; elsewhere the focus selects,
    // so Delete and the menus act on what the ring shows.
    if (!Command("newTransitionTool")->isChecked()) {
        if (Item.IsState()) AppControl->Editing().SelectState(Item.State);
        else if (Item.IsTransition()) AppControl->Editing().SelectTransition(Item.State, Item.Transition);
        AppControl->ViewFeature().RequestRedraw();
    }
    ApplicationImage->update();
    AnnounceSurfaceFocus(ApplicationImage);
}

bool TApplicationForm::CanvasKey(int Key, Qt::KeyboardModifiers Keys) {
    if (!AppControl->HasMachine() || AppControl->AnimationFeature().IsRunning()) return false;
    const bool Plain = !(Keys & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    TCanvasItem Focus = ApplicationImage->Focus;
    std::vector<TCanvasItem> Items;
    TModelPoint At;
    QRect Box;
    {
        TMachineGuard Guard(MachineLock());
        const TMachine& Machine = *AppControl->Document().Machine;
        if (!CanvasItemExists(Machine, Focus)) Focus = {};
        Items = CanvasItems(Machine);
        if (Focus.IsState()) At = {Machine.States[Focus.State]->X, Machine.States[Focus.State]->Y};
        Box = CanvasItemRect(Machine, Focus, AppControl->ViewFeature().Mapping(), AppControl->ViewFeature().Display().PickRadius);
    }

    // A source picked with the new-transition tool waits only while it is on.
    if (!Command("newTransitionTool")->isChecked()) PendingSource = -1;

    if (Key == Qt::Key_Tab || Key == Qt::Key_Backtab) {
        const bool Back = Key == Qt::Key_Backtab || (Keys & Qt::ShiftModifier);
        const auto Here = std::find(Items.begin(), Items.end(), Focus);
        const int Count = static_cast<int>(Items.size());
        int Next;
        if (Here == Items.end()) Next = Back ? Count - 1 : 0;
        else Next = static_cast<int>(Here - Items.begin()) + (Back ? -1 : 1);
        // Past either end the focus leaves the drawing for the next widget.
        if (Count == 0 || Next < 0 || Next >= Count) {
            ApplicationImage->Focus = {};
            ApplicationImage->update();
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
        AppControl->Editing().MoveStateTo(Focus.State, At.X + DX, At.Y + DY);
        AppControl->ViewFeature().RequestRedraw();
        return true;
    }
    case Qt::Key_Escape:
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
            AppControl->Editing().SelectState(Focus.State);
            EditCtl->PrepareStateMenu();
            PopupMenuAt(EditCtl->StateMenu(), Box.center());
        } else if (Focus.IsTransition()) {
            AppControl->Editing().SelectTransition(Focus.State, Focus.Transition);
            EditCtl->PrepareTransitionMenu();
            PopupMenuAt(EditCtl->TransitionMenu(), Box.center());
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Command("newTransitionTool")->isChecked() && Focus.IsState()) {
            // The first Enter picks the source, the second the target; the
            // pair is joined as two clicks would, whatever was selected
            // before.
            if (PendingSource < 0 || PendingSource >= static_cast<int>(Items.size()) ||
                !Items[PendingSource].IsState()) {
                PendingSource = Focus.State;
                AppControl->Editing().SelectState(Focus.State);
            } else {
                const int Source = PendingSource;
                PendingSource = -1;
                AppControl->Editing().SelectState(Source);
                AppControl->Editing().SelectState(Focus.State);
                AppControl->Editing().NewTransition(false);
            }
        } else if (Focus.IsState()) {
            AppControl->Editing().SelectState(Focus.State);
        } else if (Focus.IsTransition()) {
            AppControl->Editing().SelectTransition(Focus.State, Focus.Transition);
        }
        AppControl->ViewFeature().RequestRedraw();
        return true;
    default:
        return false;
    }
}

void TApplicationForm::AddStateNearFocus() {
    const TViewMapping View = AppControl->ViewFeature().Mapping();
    TModelPoint Anchor{View.ModelX(AppControl->ViewFeature().Width() / 2), View.ModelY(AppControl->ViewFeature().Height() / 2)};
    std::size_t Before;
    {
        TMachineGuard Guard(MachineLock());
        const TMachine& Machine = *AppControl->Document().Machine;
        if (ApplicationImage->Focus.IsState() && CanvasItemExists(Machine, ApplicationImage->Focus)) {
            const TState& State = *Machine.States[ApplicationImage->Focus.State];
            Anchor = {State.X, State.Y};
        }
        Before = Machine.States.size();
    }
    // Rings of places round the anchor, nearest first: right, below, left,
    // above, then the corners.
    static constexpr int Directions[][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int Ring = 0; Ring <= RingsTried; ++Ring) {
        for (const auto& Direction : Directions) {
            const int X = Anchor.X + Direction[0] * Ring * StateSpacing;
            const int Y = Anchor.Y + Direction[1] * Ring * StateSpacing;
            bool Free;
            {
                TMachineGuard Guard(MachineLock());
                Free = !AppControl->Document().Machine->PositionCollides(X, Y, nullptr);
            }
            if (Free) AppControl->Editing().AddStateAt(View.SurfaceX(X), View.SurfaceY(Y));
            std::size_t After;
            {
                TMachineGuard Guard(MachineLock());
                After = AppControl->Document().Machine->States.size();
            }
            if (After > Before) {
                FocusCanvasItem({static_cast<int>(After) - 1, -1});
                AppControl->ViewFeature().RequestRedraw();
                return;
            }
            if (Ring == 0) break;
        }
    }
}

void TApplicationForm::CanvasItemAction(const TCanvasItem& Item, const QString& Action) {
    if (AppControl->AnimationFeature().IsRunning() || !AppControl->HasMachine()) return;
    if (Item.IsState()) AppControl->Editing().SelectState(Item.State);
    else if (Item.IsTransition()) AppControl->Editing().SelectTransition(Item.State, Item.Transition);
    else return;
    for (const TStateKindName& Kind : StateKinds)
        if (Action == QLatin1String(Kind.AccessibleAction)) AppControl->Editing().SetSelectedStateKind(Kind.Kind);
    if (Action == QLatin1String("make-first")) AppControl->Editing().MakeSelectedStateFirst();
    else if (Action == QLatin1String("delete")) AppControl->Editing().DeleteSelected();
    AppControl->ViewFeature().RequestRedraw();
}
