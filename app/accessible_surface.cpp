/*
 * Presents the canvas to Qt's accessibility layer as one list: the states first, then the
 * transitions grouped by state. Qt gets a surface interface from the factory, and the surface
 * makes item interfaces on demand, each holding just a position that is looked up in the machine,
 * under the machine lock, at every query. The announcing functions go through the surface
 * interface: it compares names and selections with those of the previous call and passes the
 * differences through Tell to the listener and to Qt. Positions, not items, are compared, so the
 * numbering in ItemAt and IndexOfItem must agree with CanvasItems.
 */
#include "app/editing_feature.h"
#include "app/qt_text.h"
#include "app/accessible_surface.h"

#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "app/document.h"
#include "app/view_feature.h"
#include "app/canvas_items.h"
#include "app/surface_widget.h"
#include "model/machine.h"

namespace {

// More changes than this at once are told as one reordering of the surface:
// a screen reader rereads it, and a large machine does not flood the bus.
constexpr int MostItemTransitions = 500;


// The action names and the language keys of their spoken forms.
struct TActionName {
    const char* Name;
    const char* Key;
};
// The order here is the order in which a state offers its actions. Names of transition actions
// must occur here too, because localizedActionName searches this table alone.
constexpr TActionName StateActions[] = {
    {"select", "access_action_select"},
    {"normal", "statepum_normal_state"},
    {"accepting", "statepum_accept_state"},
    {"accepting-end", "statepum_accept_end_state"},
    {"rejecting-end", "statepum_fail_end_state"},
    {"make-first", "statepum_make_first"},
    {"delete", "statepum_delete"},
};
// "delete" has to stay at index 1, where localizedActionName takes its key.
constexpr TActionName TransitionActions[] = {
    {"select", "access_action_select"},
    {"delete", "eventpum_delete"},
};

// Three states with 2, 0 and 1 transitions give 3 + 3 = 6 items.
int ItemCount(const TMachine& Machine) {
    std::size_t Count = Machine.States.size();
    for (const auto& State : Machine.States) Count += State->Transitions.size();
    return static_cast<int>(Count);
}

// The Index-th item in the order of CanvasItems, without building the list.
TCanvasItem ItemAt(const TMachine& Machine, int Index) {
    // With three states holding 2, 0 and 1 transitions, index 5 becomes 2 after the states are
    // taken off; state 0 uses up 2, state 1 has none, and 0 < 1 at state 2 gives {2, 0}.
    const int States = static_cast<int>(Machine.States.size());
    if (Index < 0) return {};
    if (Index < States) return {Index, -1};
    Index -= States;
    for (int S = 0; S < States; ++S) {
        const int Transitions = static_cast<int>(Machine.States[S]->Transitions.size());
        if (Index < Transitions) return {S, Index};
        Index -= Transitions;
    }
    // Past the last item the answer is a default item; callers recognise a missing item by its
    // negative State.
    return {};
}

// The inverse of ItemAt: with transition counts 2, 0 and 1, {2, 0} gives 3 + 2 + 0 = 5. The
// existence check comes first so that the loop cannot run over states that are gone.
int IndexOfItem(const TMachine& Machine, const TCanvasItem& Item) {
    if (!CanvasItemExists(Machine, Item)) return -1;
    if (Item.IsState()) return Item.State;
    int Index = static_cast<int>(Machine.States.size());
    for (int S = 0; S < Item.State; ++S) Index += static_cast<int>(Machine.States[S]->Transitions.size());
    return Index + Item.Transition;
}

// Null when the surface, its features or the machine is missing. Call it with the machine lock
// held and use the pointer no longer than the lock.
const TMachine* MachineOf(const TApplicationImage* Surface) {
    return Surface && Surface->Features() ? Surface->Features()->Context.Document.Machine.get() : nullptr;
}

void Tell(QAccessibleEvent* Event);

// A leaf of the accessible tree. It stands for a position, not for a certain state or transition:
// after a deletion the same object may speak for the item that moved up into its place.
class TItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TItemAccessible(TApplicationImage* Surface, int Index) : Surface(Surface), Index(Index) {}

    TCanvasItem Item() const {
        TMachineGuard Guard(MachineLock());
        const TMachine* Machine = MachineOf(Surface);
        return Machine ? ItemAt(*Machine, Index) : TCanvasItem{};
    }

    bool isValid() const override { return Item().State >= 0; }
    // Items are no QObjects, so Qt knows them by the id they were registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Surface ? Surface->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        // Qt keeps one interface per widget, so this gives back the surface that made the item.
        return Surface ? QAccessible::queryAccessibleInterface(Surface.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text Kind) const override {
        if (Kind != QAccessible::Name || !Surface) return {};
        TMachineGuard Guard(MachineLock());
        const TMachine* Machine = MachineOf(Surface);
        if (!Machine) return {};
        // MachineOf found a machine, so Features() is not null here.
        const TCanvasFeatures& Features = *Surface->Features();
        // ItemAt is called directly, not through Item(), because the lock is already held.
        return Q(CanvasItemName(*Machine, ItemAt(*Machine, Index), Features.Context.Text,
                                Features.View.Display().CompactLabels));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!Surface) return {};
        TMachineGuard Guard(MachineLock());
        const TMachine* Machine = MachineOf(Surface);
        if (!Machine) return {};
        const QRect Box = CanvasItemRect(*Machine, ItemAt(*Machine, Index), Surface->Features()->View.Mapping(),
                                        Surface->Features()->View.Display().PickRadius);
        // Qt expects screen coordinates. Moving the corner is enough, as the mapping leaves the
        // size alone.
        return QRect(Surface->mapToGlobal(Box.topLeft()), Box.size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override {
        QAccessible::State State;
        const TCanvasItem Current = Item();
        // The position may have outlived its item; such an interface reports itself invalid and
        // nothing else.
        if (Current.State < 0) {
            State.invalid = true;
            return State;
        }
        State.selectable = true;
        State.focusable = true;
        {
            // The lock covers the selection alone and is released before rect(), which takes it
            // again.
            TMachineGuard Guard(MachineLock());
            State.selected = CanvasItemSelected(*MachineOf(Surface), Surface->Features()->Editing.Selection(), Current);
        }
        // The canvas remembers its Focus item while another widget has the keyboard, so both
        // conditions are needed.
        State.focused = Surface->hasFocus() && Surface->Focus == Current;
        const QRect Box = rect();
        // Offscreen means outside the canvas widget's own rectangle. A box that is partly visible
        // still counts as on screen.
        State.offscreen = !QRect(Surface->mapToGlobal(QPoint(0, 0)), Surface->size()).intersects(Box);
        return State;
    }

    void* interface_cast(QAccessible::InterfaceType Type) override {
        // Qt reaches the actions through this call. The cast matters: the action interface is a
        // second base, so its address within the object differs from this.
        return Type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return CanvasItemActions(Item()); }
    QString localizedActionName(const QString& Name) const override {
        // An action without a known text is spoken by its plain name.
        if (!Surface || !Surface->Features()) return Name;
        for (const auto& Action : StateActions)
            if (Name == QLatin1String(Action.Name)) {
                // A transition's delete reads as the transition menu's item.
                if (Name == QLatin1String("delete") && Item().IsTransition())
                    return Q(Surface->Features()->Context.Text(TransitionActions[1].Key));
                return Q(Surface->Features()->Context.Text(Action.Key));
            }
        return Name;
    }
    QString localizedActionDescription(const QString& Name) const override { return localizedActionName(Name); }
    void doAction(const QString& Name) override {
        const TCanvasItem Current = Item();
        // The name is checked against what the item offers now, so "accepting" sent to a
        // transition does nothing.
        if (Current.State < 0 || !CanvasItemActions(Current).contains(Name)) return;
        if (Surface->OnItemAction) Surface->OnItemAction(Current, Name);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Turns null when the widget is destroyed, while Qt may still hold this interface; hence the
    // null tests in the methods.
    QPointer<TApplicationImage> Surface;
    int Index;
};

// Holds the ids of its items' interfaces and the names and selections last announced. Children may
// be shorter than childCount(), since slots are added when a child is asked for.
class TSurfaceAccessible final : public QAccessibleWidget {
public:
    explicit TSurfaceAccessible(TApplicationImage* Surface) : QAccessibleWidget(Surface, QAccessible::Canvas) {}
    ~TSurfaceAccessible() override {
        // Registered interfaces belong to Qt's cache and are removed by id. An id of 0 marks a
        // child that was never made.
        for (QAccessible::Id Id : Children)
            if (Id) QAccessible::deleteAccessibleInterface(Id);
    }

    TApplicationImage* Surface() const { return static_cast<TApplicationImage*>(widget()); }

    int childCount() const override {
        TMachineGuard Guard(MachineLock());
        const TMachine* Machine = MachineOf(Surface());
        return Machine ? ItemCount(*Machine) : 0;
    }
    QAccessibleInterface* child(int Index) const override {
        if (Index < 0 || Index >= childCount()) return nullptr;
        // Asking for child 4 on an empty list makes five slots but only one interface; the others
        // stay 0 until they are wanted.
        if (static_cast<std::size_t>(Index) >= Children.size()) Children.resize(Index + 1, 0);
        if (!Children[Index])
            Children[Index] = QAccessible::registerAccessibleInterface(new TItemAccessible(Surface(), Index));
        return QAccessible::accessibleInterface(Children[Index]);
    }
    // Compares pointers among the children made so far, without creating new ones.
    int indexOfChild(const QAccessibleInterface* Child) const override {
        for (std::size_t I = 0; I < Children.size(); ++I)
            if (Children[I] && QAccessible::accessibleInterface(Children[I]) == Child)
                return static_cast<int>(I);
        return -1;
    }
    QAccessibleInterface* childAt(int X, int Y) const override {
        // The topmost item under the point: states are drawn over lines.
        const int Count = childCount();
        // Takes screen coordinates, as rect() does. Every item tested on the way gets an
        // interface.
        for (int I = 0; I < Count; ++I) {
            QAccessibleInterface* Item = child(I);
            if (Item && Item->rect().contains(X, Y)) return Item;
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        TApplicationImage* Widget = Surface();
        if (!Widget->hasFocus()) return nullptr;
        int Index;
        {
            // The block ends the lock before child(), which locks for itself. A Focus item that no
            // longer exists gives -1 and so no focused child.
            TMachineGuard Guard(MachineLock());
            const TMachine* Machine = MachineOf(Widget);
            Index = Machine ? IndexOfItem(*Machine, Widget->Focus) : -1;
        }
        return Index >= 0 ? child(Index) : nullptr;
    }
    QString text(QAccessible::Text Kind) const override {
        const TApplicationImage* Widget = Surface();
        if (Kind == QAccessible::Name && Widget->Features())
            return Q(Widget->Features()->Context.Text("access_canvas_name"));
        return QAccessibleWidget::text(Kind);
    }

    // Compares by position. If the spoken names A, B, C become B, C, that is one item destroyed at
    // position 2 and two renamed at 0 and 1, three changes in all.
    void Announce() {
        const int Count = childCount();
        std::vector<QString> NewNames(Count);
        std::vector<char> NewSelected(Count);
        {
            // Names and selections are read under one lock, so they describe the same moment. The
            // events go out after it is released, because their receivers may query the
            // interfaces, which lock again.
            TMachineGuard Guard(MachineLock());
            const TMachine* Machine = MachineOf(Surface());
            const TCanvasFeatures* Features = Surface()->Features();
            const TTextLookup Text = Features->Context.Text;
            const std::vector<TCanvasItem> Items = Machine ? CanvasItems(*Machine) : std::vector<TCanvasItem>();
            const bool Compact = Features->View.CompactLabels();
            const std::vector<std::string> Spoken =
                Machine ? CanvasItemNames(*Machine, Text, Compact) : std::vector<std::string>();
            // Count was taken under an earlier lock, so the list may have another length by now;
            // both bounds are checked.
            for (int I = 0; I < Count && I < static_cast<int>(Items.size()); ++I) {
                NewNames[I] = Q(Spoken[I]);
                NewSelected[I] = CanvasItemSelected(*Machine, Features->Editing.Selection(), Items[I]);
            }
        }
        // 0 on the first call, which makes every item count as created.
        const int Old = static_cast<int>(Names.size());
        int Transitions = 0;
        for (int I = Count; I < static_cast<int>(Children.size()); ++I) {
            if (!Children[I]) continue;
            // Beyond the limit the children are still deleted, but without an event each.
            if (++Transitions <= MostItemTransitions) {
                // Must be sent before the deletion below, as the event refers to the living
                // interface.
                QAccessibleEvent Gone(QAccessible::accessibleInterface(Children[I]), QAccessible::ObjectDestroyed);
                Tell(&Gone);
            }
            QAccessible::deleteAccessibleInterface(Children[I]);
        }
        if (static_cast<int>(Children.size()) > Count) Children.resize(Count);
        for (int I = 0; I < Count; ++I) {
            // Tested before each item: a first call with 2000 items sends 501 creations, stops
            // here and ends with the reordering.
            if (Transitions > MostItemTransitions) break;
            QAccessibleInterface* Item = child(I);
            // A new position has no earlier name or selection to compare with, so its creation is
            // all that is told.
            if (I >= Old) {
                QAccessibleEvent Created(Item, QAccessible::ObjectCreated);
                Tell(&Created);
                ++Transitions;
                continue;
            }
            if (NewNames[I] != Names[I]) {
                QAccessibleEvent Renamed(Item, QAccessible::NameChanged);
                Tell(&Renamed);
                ++Transitions;
            }
            if (NewSelected[I] != Selected[I]) {
                // Flags the state that changed, not its new value; a receiver reads that from
                // state().
                QAccessible::State Changed;
                Changed.selected = true;
                QAccessibleStateChangeEvent Toggled(Item, Changed);
                Tell(&Toggled);
                ++Transitions;
            }
        }
        if (Transitions > MostItemTransitions) {
            // Raised on the canvas itself, and covers the changes left untold after the break.
            QAccessibleEvent Reordered(Surface(), QAccessible::ObjectReorder);
            Tell(&Reordered);
        }
        // Replaced even after a break, so that the next call does not bring up changes the
        // reordering stood for.
        Names = std::move(NewNames);
        Selected = std::move(NewSelected);
    }

private:
    // Ids by item position, 0 where no interface exists. Mutable because the const child() fills
    // it.
    mutable std::vector<QAccessible::Id> Children;
    std::vector<QString> Names;
    std::vector<char> Selected;
};

// Qt offers objects of many classes here; null leaves the others to other factories. The object's
// type decides, not the class name passed in.
QAccessibleInterface* SurfaceFactory(const QString&, QObject* Object) {
    auto* Surface = dynamic_cast<TApplicationImage*>(Object);
    return Surface ? new TSurfaceAccessible(Surface) : nullptr;
}

std::function<void(QAccessibleEvent*)>& Listener() {
    // Built on first use, so it is ready whatever the order in which other statics start.
    static std::function<void(QAccessibleEvent*)> Value;
    return Value;
}

// Whether anyone hears the events.
bool Listened() {
    return QAccessible::isActive() || Listener();
}

void Tell(QAccessibleEvent* Event) {
    // Events live on the sender's stack, so a listener must not keep the pointer after it returns.
    if (Listener()) Listener()(Event);
    QAccessible::updateAccessibility(Event);
}

TSurfaceAccessible* SurfaceInterface(TApplicationImage* Surface) {
    // The query makes the interface if there is none yet. The result is null when SurfaceFactory
    // was not installed or another factory answered first.
    return Surface ? dynamic_cast<TSurfaceAccessible*>(QAccessible::queryAccessibleInterface(Surface)) : nullptr;
}

}  // namespace

void InstallSurfaceAccessibility() {
    // The static's initialiser runs once, which keeps the factory from being installed twice. The
    // comma supplies a value, as installFactory returns none.
    static const bool Installed = (QAccessible::installFactory(SurfaceFactory), true);
    (void)Installed;
}

void SetSurfaceAnnouncementListener(std::function<void(QAccessibleEvent* Event)> Value) {
    Listener() = std::move(Value);
}

void AnnounceSurfaceChanges(TApplicationImage* Surface) {
    // Nobody listens: no interfaces are made for nothing.
    if (!Listened()) return;
    if (TSurfaceAccessible* Interface = SurfaceInterface(Surface)) Interface->Announce();
}

void AnnounceSurfaceFocus(TApplicationImage* Surface) {
    if (!Listened()) return;
    TSurfaceAccessible* Interface = SurfaceInterface(Surface);
    if (!Interface) return;
    // Null when the canvas lacks the keyboard or no item has the focus; then nothing is announced.
    if (QAccessibleInterface* Item = Interface->focusChild()) {
        QAccessibleEvent Focused(Item, QAccessible::Focus);
        Tell(&Focused);
    }
}

// An item that is neither state nor transition gets an empty list. doAction relies on this list to
// refuse actions that do not apply.
QStringList CanvasItemActions(const TCanvasItem& Item) {
    QStringList Names;
    if (Item.IsState())
        for (const auto& Action : StateActions) Names << QLatin1String(Action.Name);
    else if (Item.IsTransition())
        for (const auto& Action : TransitionActions) Names << QLatin1String(Action.Name);
    return Names;
}
