// The Tests panel's widgets: the table model over TTestsPanel, the verdict
// editor, the icons of the results and the dock with its tool bar.
#include "app/tests_dock.h"
#include "app/qt_text.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/window_palette.h"

// Lighter shades are used on a dark ground so the colours stay readable. Invalid has one colour
// for both grounds, and Undecided and NotRun share the blue at the end.
QColor OutcomeColour(TRowOutcome Outcome, bool DarkGround) {
    switch (Outcome) {
    case TRowOutcome::Pass: return DarkGround ? QColor(0x4A, 0xDE, 0x80) : QColor(0, 130, 0);
    case TRowOutcome::Fail: return DarkGround ? QColor(0xF8, 0x71, 0x71) : QColor(200, 0, 0);
    case TRowOutcome::Invalid: return QColor(255, 200, 60);
    case TRowOutcome::Undecided:
    case TRowOutcome::NotRun: break;
    }
    return DarkGround ? QColor(0x60, 0xA5, 0xFA) : QColor(0, 70, 170);
}

namespace {


// Converts to UTF-8 and passes the length along, so a zero character inside the text does not cut
// it short.
std::string Bytes(const QString& Text) {
    const QByteArray Data = Text.toUtf8();
    return std::string(Data.constData(), static_cast<std::size_t>(Data.size()));
}

// A result's icon: its shape tells it apart as much as its colour does.
QIcon OutcomeIcon(TRowOutcome Outcome) {
    // A row that has not run gets a null icon, which leaves its cell without a picture. The
    // palette is asked anew for each icon, so a switch between light and dark shows at the next
    // repaint.
    if (Outcome == TRowOutcome::NotRun) return QIcon();
    const bool Dark = IsDarkPalette();
    QPixmap Picture(16, 16);
    // A new pixmap has undefined contents, so it must be cleared before the shape is drawn on it.
    Picture.fill(Qt::transparent);
    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing);
    switch (Outcome) {
    case TRowOutcome::Pass: {
        P.setPen(QPen(OutcomeColour(TRowOutcome::Pass, Dark), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath Tick;
        Tick.moveTo(3, 8.5);
        Tick.lineTo(6.5, 12);
        Tick.lineTo(13, 4);
        P.drawPath(Tick);
        break;
    }
    case TRowOutcome::Fail:
        P.setPen(QPen(OutcomeColour(TRowOutcome::Fail, Dark), 2.4, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(4, 4), QPointF(12, 12));
        P.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TRowOutcome::Invalid: {
        QPainterPath Triangle;
        Triangle.moveTo(8, 1.5);
        Triangle.lineTo(15, 14.5);
        Triangle.lineTo(1, 14.5);
        Triangle.closeSubpath();
        P.setPen(QPen(QColor(150, 90, 0), 1.2));
        P.setBrush(QColor(255, 200, 60));
        P.drawPath(Triangle);
        P.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(8, 6), QPointF(8, 10));
        P.drawPoint(QPointF(8, 12.6));
        break;
    }
    case TRowOutcome::Undecided:
    case TRowOutcome::NotRun: {
        P.setPen(QPen(OutcomeColour(TRowOutcome::Undecided, Dark), 1.4));
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        QFont Font = P.font();
        Font.setPixelSize(11);
        Font.setBold(true);
        P.setFont(Font);
        P.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
    return QIcon(Picture);
}

const char* ExpectedKey(TExpectedVerdict Expected) {
    switch (Expected) {
    case TExpectedVerdict::Accepted: return "tests_panel_expected_accepted";
    case TExpectedVerdict::Refused: return "tests_panel_expected_refused";
    case TExpectedVerdict::Undecided: break;
    }
    return "tests_panel_expected_undecided";
}

// NotRun gives an empty key, which is no text to look up; the model tests for NotRun before it
// calls this.
const char* OutcomeKey(TRowOutcome Outcome) {
    switch (Outcome) {
    case TRowOutcome::Pass: return "tests_panel_result_pass";
    case TRowOutcome::Fail: return "tests_panel_result_fail";
    case TRowOutcome::Invalid: return "tests_panel_result_invalid";
    case TRowOutcome::Undecided: return "tests_panel_result_undecided";
    case TRowOutcome::NotRun: break;
    }
    return "";
}

// Names what the run gave, whereas OutcomeKey names how that compares with the expectation. The
// result column shows the outcome as its text and this one as its tooltip.
const char* VerdictKey(TRunVerdict Verdict) {
    switch (Verdict) {
    case TRunVerdict::Accepted: return "tests_panel_got_accepted";
    case TRunVerdict::Refused: return "tests_panel_got_refused";
    case TRunVerdict::Invalid: break;
    }
    return "tests_panel_got_invalid";
}

}  // namespace

// A thin view of the panel's rows that keeps no copy: each call reads Panel afresh. The table
// therefore learns of changes only through Reset and Update, which TTestsDock::Refresh calls.
class TTestsModel final : public QAbstractTableModel {
public:
    explicit TTestsModel(TTestsPanel& Panel, QObject* Parent) : QAbstractTableModel(Parent), Panel(Panel) {}

    // A table's cells have no children, so a valid parent must give 0 rows and 0 columns.
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : Panel.RowCount(); }
    int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& Index, int Role) const override {
        // The view may still hold an index from before rows were deleted, so the row is checked
        // against the panel's present count before it is read.
        if (!Index.isValid() || Index.row() >= Panel.RowCount()) return {};
        const TTestRow& Row = Panel.Row(Index.row());
        const bool Decide = Row.Suggested || !Row.Test.IsDecided();
        // Answered before the switch on columns, so the whole row turns italic while its verdict
        // is merely suggested or still undecided.
        if (Role == Qt::FontRole && Decide) {
            QFont Font;
            Font.setItalic(true);
            return Font;
        }
        switch (Index.column()) {
        case 0:
            // The cell shows the panel's display form of the sentence, but the editor gets the
            // stored sentence, since that is what setData writes back.
            if (Role == Qt::DisplayRole) return Q(Panel.SentenceShown(Row.Test.Sentence));
            if (Role == Qt::EditRole) return Q(Row.Test.Sentence);
            break;
        case 1:
            if (Role == Qt::DisplayRole) return Q(Panel.Text(ExpectedKey(Row.Test.Expected)));
            // The verdict travels as a plain number, which the delegate looks up among its list
            // entries and setData turns back into the enum.
            if (Role == Qt::EditRole) return static_cast<int>(Row.Test.Expected);
            if (Role == Qt::ToolTipRole && Row.Suggested) return Q(Panel.Text("tests_panel_suggested_tip"));
            break;
        case 2:
            if (Role == Qt::DisplayRole && Row.Outcome != TRowOutcome::NotRun)
                return Q(Panel.Text(OutcomeKey(Row.Outcome)));
            if (Role == Qt::DecorationRole) return OutcomeIcon(Row.Outcome);
            if (Role == Qt::ToolTipRole && Row.Outcome != TRowOutcome::NotRun)
                return Q(Panel.Text(VerdictKey(Row.Got)));
            break;
        default: break;
        }
        return {};
    }

    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
        // Edits go straight to the panel and no dataChanged is emitted here. The result column
        // refuses them, in line with flags, which makes only the first two columns editable.
        if (!Index.isValid() || Role != Qt::EditRole) return false;
        if (Index.column() == 0) Panel.SetSentence(Index.row(), Bytes(Value.toString()));
        else if (Index.column() == 1) Panel.SetExpected(Index.row(), static_cast<TExpectedVerdict>(Value.toInt()));
        else return false;
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& Index) const override {
        Qt::ItemFlags Flags = QAbstractTableModel::flags(Index);
        if (Index.column() < 2) Flags |= Qt::ItemIsEditable;
        return Flags;
    }

    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
        if (Role != Qt::DisplayRole) return {};
        if (Orientation == Qt::Vertical) return Section + 1;
        static const char* Keys[] = {"tests_panel_column_sentence", "tests_panel_column_expected",
                                     "tests_panel_column_result"};
        return Section >= 0 && Section < 3 ? Q(Panel.Text(Keys[Section])) : QVariant();
    }

    // Makes the view drop its selection, its current cell and any open editor, so Refresh uses it
    // only when the number of rows has changed.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // Repaints in place and keeps the selection. The guard is needed because an empty table would
    // ask for row -1. The headers are announced even then, since their texts can change with the
    // language.
    void Update() {
        if (Panel.RowCount() > 0) emit dataChanged(index(0, 0), index(Panel.RowCount() - 1, 2));
        emit headerDataChanged(Qt::Horizontal, 0, 2);
    }

private:
    TTestsPanel& Panel;
};

namespace {

// The expected verdict chosen from a list.
class TVerdictDelegate final : public QStyledItemDelegate {
public:
    TVerdictDelegate(TTestsPanel& Panel, QObject* Parent) : QStyledItemDelegate(Parent), Panel(Panel) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* Box = new QComboBox(Parent);
        Box->setObjectName("ExpectedChoice");
        // Each entry carries its verdict as data, so the order of the list need not follow the
        // enum's values.
        for (TExpectedVerdict V : {TExpectedVerdict::Accepted, TExpectedVerdict::Refused, TExpectedVerdict::Undecided})
            Box->addItem(Q(Panel.Text(ExpectedKey(V))), static_cast<int>(V));
        // The choice opens at once and a pick is the answer: no second
        // click, no Enter.
        auto* Self = const_cast<TVerdictDelegate*>(this);
        // createEditor is const but the signals are not, hence the cast. The activated signal also
        // fires when the current entry is picked again, so that closes the editor too. The commit
        // must precede the close, or the choice would be lost.
        connect(Box, &QComboBox::activated, Self, [Self, Box] {
            emit Self->commitData(Box);
            emit Self->closeEditor(Box);
        });
        // The view places the editor only after this method returns, so the popup waits for the
        // next turn of the event loop. With Box as context the call is dropped if the editor is
        // gone by then.
        QTimer::singleShot(0, Box, [Box] { Box->showPopup(); });
        return Box;
    }
    void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
        auto* Box = static_cast<QComboBox*>(Editor);
        // findData gives -1 for an unknown value; the first entry is then selected instead of
        // none.
        Box->setCurrentIndex(std::max(0, Box->findData(Index.data(Qt::EditRole).toInt())));
    }
    void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override {
        Model->setData(Index, static_cast<QComboBox*>(Editor)->currentData(), Qt::EditRole);
    }

private:
    TTestsPanel& Panel;
};

}  // namespace

TTestsDock::TTestsDock(TFeatureContext Context, TAnimationFeature& Animation, TViewFeature& View,
                       TUserInterface& UserInterface, QWidget* Parent)
    : QDockWidget(Parent), Panel(std::move(Context), Animation, View, UserInterface) {
    setObjectName("TestsDock");
    auto* Body = new QWidget(this);
    auto* Layout = new QVBoxLayout(Body);
    Layout->setContentsMargins(2, 2, 2, 2);
    // Two rows of buttons, the rows' edits above the runs and the files, so
    // the panel stays narrow beside the drawing.
    QToolBar* Bars[2];
    for (QToolBar*& Bar : Bars) {
        Bar = new QToolBar(Body);
        Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Buttons beyond the width fold behind the bar's arrow.
        Bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        Layout->addWidget(Bar);
    }

    Model = new TTestsModel(Panel, this);
    Table = new QTableView(Body);
    Table->setObjectName("TestsTable");
    Table->setModel(Model);
    Table->setItemDelegateForColumn(1, new TVerdictDelegate(Panel, Table));
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click animates the row; editing starts with a key or a
    // second click on a selected cell.
    Table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                           QAbstractItemView::SelectedClicked);
    Table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    Table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Lets eventFilter see the table's keys before the table handles them.
    Table->installEventFilter(this);
    Layout->addWidget(Table);
    SummaryLabel = new QLabel(Body);
    SummaryLabel->setObjectName("TestsSummary");
    Layout->addWidget(SummaryLabel);
    setWidget(Body);

    QToolBar* Bar = Bars[0];
    // Bar is captured by reference, so pointing it at the second tool bar further down sends the
    // later buttons there. Actions start without text; ApplyTexts must be called to label them.
    const auto Add = [this, &Bar](auto Handler) {
        QAction* Action = Bar->addAction(QString());
        connect(Action, &QAction::triggered, this, Handler);
        return Action;
    };
    AddAction = Add([this] {
        // The index made from Row is valid only once the panel counts the new row, so the row is
        // added before the cell is selected and opened for typing.
        const int Row = Panel.AddRow();
        Table->setCurrentIndex(Model->index(Row, 0));
        Table->edit(Model->index(Row, 0));
    });
    DeleteAction = Add([this] { DeleteSelectedRows(); });
    UpAction = Add([this] { MoveCurrent(true); });
    DownAction = Add([this] { MoveCurrent(false); });
    PasteAction = Add([this] { PasteText(Bytes(QApplication::clipboard()->text())); });
    Bar = Bars[1];
    RunAction = Add([this] { RunAll(); });
    // ApplyTexts spells this shortcut out in the tooltip, so the two must be changed together.
    RunAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    SuggestAction = Add([this] {
        Panel.SuggestTests();
        Table->scrollToBottom();
    });
    // A checkable action flips before it emits triggered, so isChecked is already the new state.
    // Refresh sets the check mark with setChecked, which does not emit triggered and so cannot
    // come back here.
    CoverageAction = Add([this] { Panel.Coverage().SetShown(CoverageAction->isChecked()); });
    CoverageAction->setCheckable(true);
    Bar->addSeparator();
    LoadAction = Add([this] { Panel.LoadTests(LoadDialog); });
    SaveAction = Add([this] { Panel.SaveTests(SaveDialog); });
    SaveAsAction = Add([this] { Panel.SaveTestsAs(SaveDialog); });
    Bar->addSeparator();
    LanguageAction = Add([this] {
        if (OnLanguageGlance) OnLanguageGlance();
    });

    connect(Table, &QTableView::doubleClicked, this, [this](const QModelIndex& Index) { AnimateRow(Index.row()); });
    // One click on the expected verdict opens its choice.
    connect(Table, &QTableView::clicked, this, [this](const QModelIndex& Index) {
        if (Index.column() == 1) Table->edit(Index);  // nothing when its editor is open already
    });
    // Connected last, because Refresh uses the table's model, the summary label and the coverage
    // action, which must exist by then.
    Panel.OnChanged = [this] { Refresh(); };
    Refresh();
}

TTestsDock::~TTestsDock() {
    // From here on the panel can no longer call Refresh on a dock whose widgets are being
    // destroyed.
    Panel.OnChanged = nullptr;
}

// Fills in all texts from their keys and can be called again after a change of language. The
// closing Refresh renews the title, the summary and the table's own texts.
void TTestsDock::ApplyTexts() {
    const auto Set = [this](QAction* Action, const char* Key, const char* Shortcut = "") {
        Action->setText(Q(Panel.Text(Key)));
        Action->setToolTip(Q(Panel.Text(Key) + Shortcut));
    };
    Set(AddAction, "tests_panel_add");
    Set(DeleteAction, "tests_panel_delete");
    Set(UpAction, "tests_panel_up");
    Set(DownAction, "tests_panel_down");
    Set(PasteAction, "tests_panel_paste");
    Set(RunAction, "tests_panel_run", " (Ctrl+R)");
    Set(SuggestAction, "tests_panel_suggest");
    Set(CoverageAction, "tests_panel_coverage");
    Set(LoadAction, "tests_panel_load");
    Set(SaveAction, "tests_panel_save");
    Set(SaveAsAction, "tests_panel_save_as");
    Set(LanguageAction, "language_panel_open");
    Refresh();
}

void TTestsDock::Refresh() {
    // Going from 5 rows to 6 resets the table, while an edit or a move among 5 rows only repaints
    // it, so the selection survives where it can.
    if (Panel.RowCount() != ShownRows) {
        ShownRows = Panel.RowCount();
        Model->Reset();
    } else {
        Model->Update();
    }
    std::string Title = Panel.Text("tests_panel_caption");
    // Only the part after the last slash is shown: "tests/even.txt" gives "even.txt". A star is
    // added while there are unsaved changes.
    if (!Panel.FileName().empty())
        Title += " \u2013 " + Bytes(QString::fromStdString(Panel.FileName()).section('/', -1));
    if (Panel.IsModified()) Title += " *";
    setWindowTitle(Q(Title));
    SummaryLabel->setText(Q(Panel.Summary()));
    // Without coverage data the button is both disabled and unchecked, even if the panel still
    // counts coverage as shown.
    const bool Coverage = Panel.Coverage().Has();
    CoverageAction->setEnabled(Coverage);
    CoverageAction->setChecked(Coverage && Panel.Coverage().IsShown());
}

void TTestsDock::RunAll() {
    // The dock may be closed or hidden behind another tab, so it is brought to the front before
    // the results arrive.
    show();
    raise();
    Panel.RunAll();
}

// Returns the rows in ascending order, since a selection may list them in another. Without a
// selected row the current one stands in; the list is empty when there is neither.
std::vector<int> TTestsDock::SelectedRows() const {
    std::vector<int> Rows;
    for (const QModelIndex& Index : Table->selectionModel()->selectedRows()) Rows.push_back(Index.row());
    if (Rows.empty() && Table->currentIndex().isValid()) Rows.push_back(Table->currentIndex().row());
    std::sort(Rows.begin(), Rows.end());
    return Rows;
}

void TTestsDock::DeleteSelectedRows() {
    const std::vector<int> Rows = SelectedRows();
    if (Rows.empty()) return;
    Panel.DeleteRows(Rows);
    // The cell after the first deleted row becomes current. Deleting rows 2 and 4 of 10 gives
    // min(2, 7) = 2; deleting 8 and 9 gives min(8, 7) = 7; deleting all gives -1 and selects
    // nothing.
    const int Next = std::min(Rows.front(), Panel.RowCount() - 1);
    if (Next >= 0) Table->setCurrentIndex(Model->index(Next, 0));
}

void TTestsDock::PasteText(const std::string& Text) {
    if (Panel.Paste(Text) > 0) Table->scrollToBottom();
}

void TTestsDock::MoveCurrent(bool Up) {
    const QModelIndex Current = Table->currentIndex();
    if (!Current.isValid()) return;
    const int Row = Current.row();
    // The current cell follows its row only when the panel reports a move: row 3 moved up is
    // selected again as row 2, in the same column.
    if (Up ? Panel.MoveUp(Row) : Panel.MoveDown(Row))
        Table->setCurrentIndex(Model->index(Up ? Row - 1 : Row + 1, Current.column()));
}

void TTestsDock::AnimateRow(int Row) {
    // OnAnimationFinished is looked up when the animation ends, not when it starts, so a handler
    // set or cleared meanwhile is respected.
    Panel.AnimateRow(Row, [this] {
        if (OnAnimationFinished) OnAnimationFinished();
    });
}

// The table keeps Delete and the paste keys to itself: unused, they would
// travel on to the window and edit the machine.
bool TTestsDock::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Table && Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_Delete) {
            DeleteSelectedRows();
            return true;
        }
        // Goes through the action, so the key and the button share one path. Returning true stops
        // the event here.
        if (Key->matches(QKeySequence::Paste)) {
            PasteAction->trigger();
            return true;
        }
        // Alt with an arrow moves the row itself; a plain arrow falls through and moves the
        // current cell as usual.
        if ((Key->modifiers() & Qt::AltModifier) && (Key->key() == Qt::Key_Up || Key->key() == Qt::Key_Down)) {
            MoveCurrent(Key->key() == Qt::Key_Up);
            return true;
        }
    }
    return QDockWidget::eventFilter(Watched, Event);
}
