/*
 * Turns tables of command rows into QActions and keeps them in step with the program. Mount
 * creates the actions and indexes them by Id; the Fill methods place them in menus and toolbars by
 * that Id, so a table has to be mounted before a layout can use it. A click and a key handled by
 * TriggerKey both end in Trigger, which applies the busy check and runs the row's handler.
 * ApplyIcons loads the picture strips from which ShowCheckIcon then picks a frame.
 */
#include "app/command_table.h"
#include "app/qt_text.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>
#include <QWidget>

#include "render/graphic_library.h"

namespace {


QIcon Frame(const QList<QIcon>& Strip, int Index) {
    return Index >= 0 && Index < Strip.size() ? Strip[Index] : QIcon();
}

}  // namespace

TCommandActions::TCommandActions(QWidget& Owner, std::function<bool()> Busy)
    : Owner(Owner), Busy(std::move(Busy)) {}

TCommandActions::~TCommandActions() = default;

void TCommandActions::Mount(TCommandTable Table) {
    // Each table gets its own heap object because ById and the connections keep pointers to its
    // rows. Those stay valid when All grows, but a mounted table's Rows must not be resized.
    All.push_back(std::make_unique<TCommandTable>(std::move(Table)));
    for (const TCommand& Row : All.back()->Rows) {
        auto* Action = new QAction(&Owner);
        Action->setObjectName(Q(Row.Id + "Action"));
        // A WindowKey row gets no Qt shortcut; its keys work only through TriggerKey.
        if (!Row.WindowKey) Action->setShortcuts(Row.Shortcuts);
        Action->setCheckable(Row.Check != TCheck::None);
        Action->setChecked(Row.On);
        if (Row.Icon.Theme)
            Action->setIcon(QIcon::fromTheme(
                QString::fromLatin1(Row.Icon.Theme),
                Row.Icon.Fallback >= 0 ? Owner.style()->standardIcon(static_cast<QStyle::StandardPixmap>(Row.Icon.Fallback))
                                       : QIcon()));
        if (!Row.Group.empty()) {
            // The reference is to the map's own slot, so the first row of a group creates the
            // QActionGroup and later rows join it. Such a group is exclusive by default: checking
            // one action unchecks the others.
            QActionGroup*& Group = Groups[Row.Group];
            if (!Group) Group = new QActionGroup(&Owner);
            Group->addAction(Action);
        }
        const TMounted Mounted{&Row, Action};
        ById[Row.Id] = Mounted;
        QObject::connect(Action, &QAction::triggered, &Owner, [this, Mounted](bool On) { Trigger(Mounted, On); });
    }
}

void TCommandActions::Trigger(const TMounted& Command, bool On) const {
    // A row marked Idle is dropped while Busy reports true; without a Busy function nothing is
    // held back.
    if (Command.Row->Idle && Busy && Busy()) return;
    if (Command.Row->Icon.FrameUnchecked >= 0) ShowCheckIcon(Command.Row->Id);
    if (Command.Row->Run) Command.Row->Run(On);
}

QAction* TCommandActions::Action(const std::string& Id) const {
    const auto Found = ById.find(Id);
    return Found == ById.end() ? nullptr : Found->second.Action;
}

void TCommandActions::Fill(QMenu& Menu, const std::vector<std::string>& Layout) {
    for (const std::string& Id : Layout) {
        // "-" stands for a separator, and an Id that was not mounted is skipped.
        if (Id == "-") Menu.addSeparator();
        else if (QAction* Action = this->Action(Id)) Menu.addAction(Action);
    }
}

void TCommandActions::Fill(QToolBar& Bar, const std::vector<std::string>& Layout) {
    for (const std::string& Id : Layout) {
        if (Id == "-") Bar.addSeparator();
        else if (QAction* Action = this->Action(Id)) Bar.addAction(Action);
    }
}

void TCommandActions::Refresh(QMenu& Menu) const {
    for (QAction* Action : Menu.actions()) {
        if (Action->menu()) Refresh(*Action->menu());
        // An action has no link back to its row, so the row is found by comparing pointers. Rows
        // without an Enabled function keep their present state.
        for (const auto& [Id, Command] : ById)
            if (Command.Action == Action && Command.Row->Enabled) Action->setEnabled(Command.Row->Enabled());
    }
}

void TCommandActions::ApplyTexts(const std::function<std::string(const std::string&)>& Text) const {
    for (const auto& [Id, Command] : ById) {
        const std::string Caption = Text(Command.Row->TextKey);
        Command.Action->setText(Q(Caption));
        if (Command.Row->KeyInTip && !Command.Row->Shortcuts.isEmpty())
            Command.Action->setToolTip(
                Q(Caption) + QStringLiteral(" (") + Command.Row->Shortcuts.first().toString(QKeySequence::PortableText) +
                QStringLiteral(")"));
        // setChecked does not emit triggered, so bringing the mark up to date does not run the
        // command.
        if (Command.Row->Checked) Command.Action->setChecked(Command.Row->Checked());
    }
}

void TCommandActions::ApplyIcons(const TGraphicLibrary& Library) {
    for (const auto& [Id, Command] : ById) {
        const char* Name = Command.Row->Icon.Strip;
        // A strip is loaded once and shared by the commands that name it. One the library lacks
        // gets no entry, so a later call tries again.
        if (!Name || Strips.count(Name)) continue;
        const TGraphicItem* Item = Library.GetItem(Name);
        if (!Item) continue;
        QList<QIcon>& Strip = Strips[Name];
        // The strip's length is not known beforehand; the first missing frame ends it.
        for (std::uint32_t I = 0;; ++I) {
            const TPicture* Picture = Item->GetFrame(I);
            if (!Picture) break;
            Strip.append(QIcon(QPixmap::fromImage(*Picture)));
        }
    }
    for (const auto& [Id, Command] : ById) ShowCheckIcon(Id);
}

QIcon TCommandActions::StripIcon(const char* Strip, int Frame) const {
    const auto Found = Strips.find(Strip);
    // The parameter hides the helper of the same name, hence the leading ::.
    return Found == Strips.end() ? QIcon() : ::Frame(Found->second, Frame);
}

void TCommandActions::ShowCheckIcon(const std::string& Id) const {
    const auto Found = ById.find(Id);
    if (Found == ById.end()) return;
    const TCommandIcon& Icon = Found->second.Row->Icon;
    if (!Icon.Strip) return;
    const auto Strip = Strips.find(Icon.Strip);
    if (Strip == Strips.end()) return;
    // With Frame 3 and FrameUnchecked 4, a checked action shows 3 and an unchecked one 4. A
    // negative FrameUnchecked means Frame is used in both states.
    const bool Off = Icon.FrameUnchecked >= 0 && !Found->second.Action->isChecked();
    Found->second.Action->setIcon(Frame(Strip->second, Off ? Icon.FrameUnchecked : Icon.Frame));
}

bool TCommandActions::TriggerKey(int Key) {
    for (const auto& [Id, Command] : ById) {
        if (!Command.Row->WindowKey) continue;
        for (const QKeySequence& Sequence : Command.Row->Shortcuts) {
            // Only sequences of a single key press can match, and only the key itself is compared,
            // without modifiers.
            if (Sequence.count() != 1 || Sequence[0].key() != Key) continue;
            QAction* Action = Command.Action;
            // No click happens here, so the check mark is changed by hand first, as Qt would do
            // it: a radio command stays on when pressed again, a toggle flips. Trigger then
            // receives the new state.
            if (Command.Row->Check == TCheck::Radio) Action->setChecked(true);
            else if (Command.Row->Check == TCheck::Toggle) Action->setChecked(!Action->isChecked());
            Trigger(Command, Action->isChecked());
            return true;
        }
    }
    return false;
}
