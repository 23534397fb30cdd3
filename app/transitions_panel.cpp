/*
 * Fills two sortable tables from the open machine and turns what the user does in them into calls
 * on the editing feature. FollowMachine is the hub: it compares digests of the machine with those
 * last shown, then rebuilds both tables, refreshes just the positions, or leaves the cells alone,
 * and finally matches the selection. Rows move when sorted, so the first cell of a row carries the
 * indexes it stands for, and handlers go by those rather than by row number. Updating is set while
 * the panel writes to its own tables, so that the signals this raises are not taken for user
 * edits.
 */
#include "app/editing_feature.h"
#include "app/qt_text.h"
#include "app/transitions_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/document.h"
#include "app/user_interface.h"
#include "app/view_feature.h"
#include "app/canvas_items.h"
#include "base/number.h"
#include "model/machine.h"
#include "model/state_names.h"

namespace {


// Stored as a QPoint in column 0 alone: x is the state, y the transition's index within that
// state, or -1 in a row of the states table.
constexpr int ItemRole = Qt::UserRole;       // the transition's state and event index
constexpr int SortRole = Qt::UserRole + 1;   // a number to sort by, when the column has one

// Sorts by number where the cell has one, so q10 follows q9.
class TSortedItem final : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Without a number on both sides the comparison falls back to the cell's own data, so the kind
    // and symbols columns sort as text.
    bool operator<(const QTableWidgetItem& Other) const override {
        const QVariant A = data(SortRole), B = Other.data(SortRole);
        if (A.isValid() && B.isValid()) return A.toLongLong() < B.toLongLong();
        return QTableWidgetItem::operator<(Other);
    }
};

// The sort key is set before the item joins a table, so it raises no cellChanged. An invalid key,
// the default, leaves the column sorting by text.
QTableWidgetItem* Cell(const std::string& Text, bool Editable, QVariant SortKey = {}) {
    auto* Item = new TSortedItem(Q(Text));
    Item->setFlags(Editable ? Item->flags() | Qt::ItemIsEditable : Item->flags() & ~Qt::ItemIsEditable);
    if (SortKey.isValid()) Item->setData(SortRole, SortKey);
    return Item;
}

QTableWidget* NewTable(QWidget* Parent, int Columns) {
    auto* Table = new QTableWidget(0, Columns, Parent);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setSortingEnabled(true);
    Table->sortByColumn(0, Qt::AscendingOrder);
    Table->verticalHeader()->setVisible(false);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    return Table;
}

// Positions sort left to right, then top to bottom.
qlonglong PositionKey(const TState& State) {
    // X fills the high 32 bits, and Y, shifted by 2^31 to be non-negative, the low ones, so for
    // 32-bit coordinates Y never spills into X. For example (0, 10) gives 2147483658 and (1, -5)
    // gives 6442450939: the smaller X comes first whatever the Y.
    return static_cast<qlonglong>(State.X) * 4294967296LL + (static_cast<qlonglong>(State.Y) + 2147483648LL);
}

std::string PositionText(const TState& State) {
    return std::to_string(State.X) + ", " + std::to_string(State.Y);
}

// Maps a visible row back to the machine, whatever the sort order. A row of -1, which currentRow
// gives when there is none, or a row without a first cell yields a default item.
TCanvasItem RowItem(const QTableWidget* Table, int Row) {
    const QTableWidgetItem* First = Row >= 0 ? Table->item(Row, 0) : nullptr;
    if (!First) return {};
    const QPoint Indexes = First->data(ItemRole).toPoint();
    return {Indexes.x(), Indexes.y()};
}

}  // namespace

TTransitionsPanel::TTransitionsPanel(TCanvasFeatures Value, QWidget* Parent)
    : QDockWidget(Parent), Features(std::move(Value)) {
    // Qt's main window identifies docks by object name when it saves and restores their layout, so
    // a changed name would lose the stored place.
    setObjectName("TransitionsPanel");
    Tabs = new QTabWidget(this);

    auto* TransitionsPage = new QWidget(Tabs);
    auto* Column = new QVBoxLayout(TransitionsPage);
    Column->setContentsMargins(2, 2, 2, 2);
    Transitions = NewTable(TransitionsPage, 3);
    Transitions->installEventFilter(this);
    Column->addWidget(Transitions);
    auto* AddRow = new QHBoxLayout();
    NewSource = new QLineEdit(TransitionsPage);
    NewTarget = new QLineEdit(TransitionsPage);
    NewSymbols = new QLineEdit(TransitionsPage);
    NewSource->setPlaceholderText("q0");
    NewTarget->setPlaceholderText("q1");
    AddButton = new QPushButton(TransitionsPage);
    DeleteButton = new QPushButton(TransitionsPage);
    for (QWidget* Widget : {static_cast<QWidget*>(NewSource), static_cast<QWidget*>(NewTarget),
                            static_cast<QWidget*>(NewSymbols), static_cast<QWidget*>(AddButton)})
        AddRow->addWidget(Widget);
    Column->addLayout(AddRow);
    Column->addWidget(DeleteButton);
    // The titles stay empty until ApplyTexts sets them by index, so this page must be added first
    // and the states page second.
    Tabs->addTab(TransitionsPage, QString());

    States = NewTable(Tabs, 4);
    States->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tabs->addTab(States, QString());
    setWidget(Tabs);

    // cellChanged also fires when the panel fills cells itself; SymbolsEdited tells the two apart
    // by Updating.
    connect(Transitions, &QTableWidget::cellChanged, this, [this](int Row, int Col) { SymbolsEdited(Row, Col); });
    connect(Transitions, &QTableWidget::itemSelectionChanged, this, [this] { TransitionPicked(); });
    connect(States, &QTableWidget::itemSelectionChanged, this, [this] { StatePicked(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddTyped(); });
    connect(NewSymbols, &QLineEdit::returnPressed, this, [this] { AddTyped(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
}

// Once detached there is no context to translate with, so the key itself comes back.
std::string TTransitionsPanel::Text(const std::string& Key) const {
    return Features ? Features->Context.Text(Key) : Key;
}

// The signal handlers and FollowMachine test Features before anything else. Rebuild,
// ShowPositions, ShowSelection and TypedState do not, and rely on their callers having done so.
void TTransitionsPanel::Detach() {
    Features.reset();
}

void TTransitionsPanel::ApplyTexts() {
    setWindowTitle(Q(Text("transitions_panel_caption")));
    Tabs->setTabText(0, Q(Text("transitions_panel_tab_transitions")));
    Tabs->setTabText(1, Q(Text("transitions_panel_tab_states")));
    Transitions->setHorizontalHeaderLabels({Q(Text("transitions_panel_source")), Q(Text("transitions_panel_target")),
                                            Q(Text("transitions_panel_symbols"))});
    States->setHorizontalHeaderLabels({Q(Text("transitions_panel_state")), Q(Text("transitions_panel_kind")),
                                       Q(Text("transitions_panel_first")), Q(Text("transitions_panel_position"))});
    NewSymbols->setPlaceholderText(Q(Text("transitions_panel_symbols_hint")));
    AddButton->setText(Q(Text("transitions_panel_add")));
    DeleteButton->setText(Q(Text("transitions_panel_delete")));
    // The kinds and the else word are in the language too.
    Built = false;
    // While the panel is hidden this returns at once and Built stays false, so the new language
    // reaches the cells at the next showing.
    FollowMachine();
}

void TTransitionsPanel::showEvent(QShowEvent* Event) {
    QDockWidget::showEvent(Event);
    FollowMachine();
}

void TTransitionsPanel::FollowMachine() {
    // A hidden panel waits for its showing; a large machine costs nothing.
    if (!Features || !isVisible()) return;
    std::uint64_t Names = 0, Places = 0;
    {
        TMachineGuard Guard(MachineLock());
        if (Features->Context.Document.Machine) {
            const TMachine& Machine = *Features->Context.Document.Machine;
            const bool Compact = Features->View.CompactLabels();
            // The lowest bit is forced on so that an open machine never gives 0, the value that
            // stands for no machine: a digest of 0 becomes 1.
            Names = CanvasDigest(Machine, Features->Editing.Selection(), Compact, cdNames) | 1;
            Places = CanvasDigest(Machine, Features->Editing.Selection(), Compact, cdPlaces) | 1;
        }
    }
    // A state dragged about changes only the positions: the transitions stay.
    if (!Built || Names != ShownNames) {
        // Rebuild writes the positions too, so the places digest matters only when the names are
        // unchanged. The guard above is released by now; each refresh takes its own.
        Rebuild();
    } else if (Places != ShownPlaces) {
        ShowPositions();
    }
    ShownNames = Names;
    ShownPlaces = Places;
    Built = true;
    ShowSelection();
}

void TTransitionsPanel::Rebuild() {
    Updating = true;
    const auto Lookup = [this](const std::string& Key) { return Text(Key); };
    for (QTableWidget* Table : {Transitions, States}) {
        // With sorting on, setItem could move a row as soon as its sort column is filled, and the
        // next cells of that row would land in another one.
        Table->setSortingEnabled(false);
        Table->clearContents();
        Table->setRowCount(0);
    }
    {
        TMachineGuard Guard(MachineLock());
        if (const TMachine* Machine = Features->Context.Document.Machine.get()) {
            const int Count = static_cast<int>(Machine->States.size());
            States->setRowCount(Count);
            int Row = 0;
            for (int S = 0; S < Count; ++S) {
                const TState& State = *Machine->States[S];
                States->setItem(S, ColState, Cell(StateNumberName(S), false, S));
                States->item(S, ColState)->setData(ItemRole, QPoint(S, -1));
                States->setItem(S, ColKind, Cell(StateKindWords(*Machine, S, Lookup, false), false));
                States->setItem(S, ColFirst, Cell(S == 0 ? Text("transitions_panel_yes") : "", false));
                States->setItem(S, ColPosition, Cell(PositionText(State), false, PositionKey(State)));
                // Adds up the transitions so that the other table is sized once: states with 2, 0
                // and 3 of them give 5 rows, which the second pass fills as 0 to 4.
                Row += static_cast<int>(State.Transitions.size());
            }
            Transitions->setRowCount(Row);
            Row = 0;
            for (int S = 0; S < Count; ++S) {
                const auto& Own = Machine->States[S]->Transitions;
                for (int E = 0; E < static_cast<int>(Own.size()); ++E, ++Row) {
                    const TTransition& Transition = *Own[E];
                    const int Target = Machine->IndexOfState(Transition.Target);
                    Transitions->setItem(Row, ColSource, Cell(StateNumberName(S), false, S));
                    Transitions->item(Row, ColSource)->setData(ItemRole, QPoint(S, E));
                    Transitions->setItem(Row, ColTarget, Cell(StateNumberName(Target), false, Target));
                    const bool Else = Transition.Kind == ekElse;
                    // An else transition shows a word instead of symbols, so its cell is locked;
                    // otherwise that word could be submitted as symbols.
                    Transitions->setItem(Row, ColSymbols,
                                         Cell(Else ? Text("access_else") : Transition.Symbols.ToText(), !Else));
                }
            }
        }
    }
    // Turning sorting on again sorts at once by the column the header shows, so the user's chosen
    // order survives a rebuild.
    for (QTableWidget* Table : {Transitions, States}) Table->setSortingEnabled(true);
    Updating = false;
}

void TTransitionsPanel::ShowPositions() {
    TMachineGuard Guard(MachineLock());
    const TMachine* Machine = Features->Context.Document.Machine.get();
    if (!Machine) return;
    Updating = true;
    // Sorted while the texts change, the rows would move under the loop.
    States->setSortingEnabled(false);
    const int Count = static_cast<int>(Machine->States.size());
    for (int Row = 0; Row < States->rowCount(); ++Row) {
        // Rows are in sorted order here, so the state comes from the row's stored index and not
        // from Row.
        const int S = RowItem(States, Row).State;
        if (S < 0 || S >= Count) continue;
        const TState& State = *Machine->States[S];
        QTableWidgetItem* Place = States->item(Row, ColPosition);
        Place->setText(Q(PositionText(State)));
        // The key has to change along with the text, or the column would go on sorting by the old
        // place.
        Place->setData(SortRole, PositionKey(State));
    }
    States->setSortingEnabled(true);
    Updating = false;
}

// Both tables are searched for the selected item, and one without a match loses its highlight.
// Updating keeps these changes from coming back as picks by the user.
void TTransitionsPanel::ShowSelection() {
    TCanvasItem Selected;
    {
        TMachineGuard Guard(MachineLock());
        if (Features->Context.Document.Machine)
            Selected = SelectedCanvasItem(*Features->Context.Document.Machine, Features->Editing.Selection());
    }
    Updating = true;
    for (QTableWidget* Table : {Transitions, States}) {
        int Found = -1;
        for (int Row = 0; Row < Table->rowCount() && Found < 0; ++Row)
            if (Selected.State >= 0 && RowItem(Table, Row) == Selected) Found = Row;
        if (Found < 0) {
            Table->clearSelection();
        } else if (Table->currentRow() != Found || Table->selectedItems().isEmpty()) {
            Table->setCurrentCell(Found, 0);
            Table->selectRow(Found);
        }
    }
    Updating = false;
}

void TTransitionsPanel::SymbolsEdited(int Row, int Column) {
    if (!Features || Updating || Column != ColSymbols) return;
    const TCanvasItem Item = RowItem(Transitions, Row);
    const QTableWidgetItem* Cell = Transitions->item(Row, Column);
    if (!Item.IsTransition() || !Cell) return;
    // Copied out first, because the FollowMachine call below rebuilds the table and deletes this
    // cell.
    const std::string Typed = Cell->text().toStdString();
    Features->Editing.SetTransitionSymbolsText(Item.State, Item.Transition, Typed);
    // Refused input shows the transition's symbols again.
    Built = false;
    if (OnEdited) OnEdited();
    FollowMachine();
}

void TTransitionsPanel::TransitionPicked() {
    if (!Features || Updating) return;
    const TCanvasItem Item = RowItem(Transitions, Transitions->currentRow());
    // A table can keep a current row after its selection is cleared, so the highlight is tested as
    // well.
    if (!Item.IsTransition() || Transitions->selectedItems().isEmpty()) return;
    Features->Editing.SelectTransition(Item.State, Item.Transition);
    if (OnEdited) OnEdited();
}

void TTransitionsPanel::StatePicked() {
    if (!Features || Updating) return;
    const TCanvasItem Item = RowItem(States, States->currentRow());
    if (!Item.IsState() || States->selectedItems().isEmpty()) return;
    Features->Editing.SelectState(Item.State);
    if (OnEdited) OnEdited();
}

int TTransitionsPanel::TypedState(const QLineEdit* Box) {
    const std::string Typed = Box->text().trimmed().toStdString();
    std::string Digits = Typed;
    if (!Digits.empty() && (Digits[0] == 'q' || Digits[0] == 'Q')) Digits.erase(0, 1);
    // At most nine digits, so the value fits an int: 999999999 is below 2147483647. One leading q
    // is dropped, so "Q12" gives 12, while "qq3" keeps a letter and is refused.
    const bool Number = !Digits.empty() && Digits.size() <= 9 &&
                        Digits.find_first_not_of("0123456789") == std::string::npos;
    int Index = Number ? ParseInteger(Digits) : -1;
    {
        TMachineGuard Guard(MachineLock());
        // Numbers start at 0, so in a machine of three states q2 is the last and q3 is turned into
        // -1.
        if (!Features->Context.Document.Machine || Index >= static_cast<int>(Features->Context.Document.Machine->States.size())) Index = -1;
    }
    if (Index < 0) {
        std::string Message = Text("transitions_panel_unknown_state");
        const std::string Mark = "#name#";
        if (const auto At = Message.find(Mark); At != std::string::npos) Message.replace(At, Mark.size(), Typed);
        // Shown after the guard's block has ended, so the machine lock taken here is not held
        // while the message is open.
        Features->Context.UserInterface.ShowMessage(Text("new_state_event_caption"), Message, TMessageType::Error, mbOK);
    }
    return Index;
}

void TTransitionsPanel::AddTyped() {
    if (!Features || !Features->Context.Document.Machine || Features->Context.Busy()) return;
    // The source is checked before the target, so two bad names bring up one message, about the
    // source.
    const int From = TypedState(NewSource);
    if (From < 0) return;
    const int To = TypedState(NewTarget);
    if (To < 0) return;
    std::size_t Before;
    {
        TMachineGuard Guard(MachineLock());
        Before = Features->Context.Document.Machine->Transitions.size();
    }
    Features->Editing.AddTransition(From, To, NewSymbols->text().toStdString());
    bool Added;
    {
        TMachineGuard Guard(MachineLock());
        // Success is read from the machine's transition count: going from 4 to 5 clears the boxes,
        // staying at 4 leaves them as typed.
        Added = Features->Context.Document.Machine && Features->Context.Document.Machine->Transitions.size() > Before;
    }
    // A refused transition keeps what was typed, to be corrected.
    if (Added) {
        NewSource->clear();
        NewTarget->clear();
        NewSymbols->clear();
    }
    if (OnEdited) OnEdited();
    FollowMachine();
}

void TTransitionsPanel::DeleteCurrent() {
    if (!Features || !Features->Context.Document.Machine || Features->Context.Busy()) return;
    const TCanvasItem Item = RowItem(Transitions, Transitions->currentRow());
    if (!Item.IsTransition() || Transitions->selectedItems().isEmpty()) return;
    // DeleteSelected acts on the editing feature's selection, so the row's transition has to be
    // selected first.
    Features->Editing.SelectTransition(Item.State, Item.Transition);
    Features->Editing.DeleteSelected();
    if (OnEdited) OnEdited();
    FollowMachine();
}

bool TTransitionsPanel::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Transitions && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        DeleteCurrent();
        // Consumes the key even when no row was deleted, so the table does not handle it as well.
        return true;
    }
    return QDockWidget::eventFilter(Watched, Event);
}
