// The main window's menus, tool bar and texts: building the actions, giving
// them their icons from the graphic library and the chosen language's texts.
#include "app/main_window.h"
#include "app/recovery_feature.h"

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <QTranslator>

#include "app/new_machine_form.h"
#include "base/version.h"
#include "render/graphic_library.h"

namespace {

QString Q(const std::string& Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

void SetIcon(QAction* Action, const QList<QIcon>& Images, int Index) {
    Action->setIcon(Index < Images.size() ? Images[Index] : QIcon());
}

void SetIcon(QMenu* Menu, const QList<QIcon>& Images, int Index) {
    Menu->setIcon(Index < Images.size() ? Images[Index] : QIcon());
}

// Qt's catalogues for some languages (Slovak among them) still file the
// standard button texts under the older dialog-button-box context, so Yes,
// No, OK and Cancel would stay English in every message and input box.
class TQtCatalogue final : public QTranslator {
public:
    QString translate(const char* Context, const char* Source, const char* Disambiguation,
                      int N) const override {
        QString Result = QTranslator::translate(Context, Source, Disambiguation, N);
        if (Result.isEmpty() && qstrcmp(Context, "QPlatformTheme") == 0)
            Result = QTranslator::translate("QDialogButtonBox", Source, Disambiguation, N);
        return Result;
    }
};

}  // namespace

// ---------------------------------------------------------------- building

void TApplicationForm::CreateToolbar() {
    ApplicationToolbar = new QToolBar(this);
    ApplicationToolbar->setObjectName("ApplicationToolbar");
    ApplicationToolbar->setMovable(false);
    ApplicationToolbar->setFloatable(false);
    ApplicationToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ApplicationToolbar->setIconSize(QSize(16, 16));
    ApplicationToolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ApplicationToolbar);

    const auto Button = [this](const char* Caption, bool Check, void (TApplicationForm::*Handler)()) {
        QAction* Action = ApplicationToolbar->addAction(Caption);
        Action->setCheckable(Check);
        connect(Action, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
        return Action;
    };
    TBSelect = Button("TBSelect", true, &TApplicationForm::TBSelectClick);
    ApplicationToolbar->addSeparator();
    TBNewState = Button("TBNewState", true, &TApplicationForm::TBNewStateClick);
    TBNewTransitionLine = Button("TBNewEventLine", true, &TApplicationForm::TBNewTransitionLineClick);
    ApplicationToolbar->addSeparator();
    TBFitToGrid = Button("TBFitToGrid", true, &TApplicationForm::TBFitToGridClick);
    ApplicationToolbar->addSeparator();
    TBTestSentence = Button("TBTestSentence", false, &TApplicationForm::TBTestSentenceClick);
    TBTestSentenceAnim = Button("TBTestSentenceAnim", false, &TApplicationForm::TBTestSentenceAnimClick);
}

void TApplicationForm::CreateMainMenu() {
    QMenuBar* Bar = menuBar();
    const auto Item = [this](QMenu* Menu, const char* Caption, void (TApplicationForm::*Handler)()) {
        QAction* Action = Menu->addAction(QString::fromUtf8(Caption));
        connect(Action, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
        return Action;
    };
    MMFile = Bar->addMenu(QString::fromUtf8("&Súbor"));
    MMNewMachine = Item(MMFile, "&Nový automat", &TApplicationForm::MMNewMachineClick);
    MMNewMachine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MMFile->addSeparator();
    MMCloseMachine = Item(MMFile, "Zatvoriť automat", &TApplicationForm::MMCloseMachineClick);
    MMFile->addSeparator();
    MMSaveMachine = Item(MMFile, "&Uložiť automat", &TApplicationForm::MMSaveMachineClick);
    MMSaveMachine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MMSaveMachineAs = Item(MMFile, "Uložiť automat &ako", &TApplicationForm::MMSaveMachineAsClick);
    MMOpenMachine = Item(MMFile, "&Otvoriť automat", &TApplicationForm::MMOpenMachineClick);
    MMOpenMachine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    CreateRecentMenu();
    CreateExportMenu();
    MMFile->addSeparator();
    MMExit = Item(MMFile, "&Koniec", &TApplicationForm::MMExitClick);
    MMExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    CreateEditMenu(Bar);
    CreateViewMenu(Bar);
    CreateAnimationMenu(Bar);
    CreateToolsMenu(Bar);

    MMSettings = Bar->addMenu(QString::fromUtf8("&Nastavenia"));
    MMLanguage = MMSettings->addMenu(QString::fromUtf8("&Jazyk"));
    MMLangDefault = Item(MMLanguage, "&Slovenský", &TApplicationForm::MMLangDefaultClick);
    MMLangEnglish = Item(MMLanguage, "&Anglický", &TApplicationForm::MMLangEnglishClick);
    CreateViewSettings();

    // About sits at the right end of the bar: a second bar in its corner
    // looks and behaves like the rest of the menu.
    auto* RightBar = new QMenuBar(Bar);
    RightBar->setObjectName("AboutBar");
    MMAbout = RightBar->addAction(QString::fromUtf8("O programe"));
    connect(MMAbout, &QAction::triggered, this, [this] { MMAboutClick(); });
    Bar->setCornerWidget(RightBar, Qt::TopRightCorner);
}

void TApplicationForm::CreatePopupMenus() {
    const auto Item = [this](QMenu* Menu, void (TApplicationForm::*Handler)()) {
        QAction* Action = Menu->addAction(QString());
        connect(Action, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
        return Action;
    };
    StatePopupMenu = new QMenu(this);
    StatePUMNormalState = Item(StatePopupMenu, &TApplicationForm::StatePUMNormalStateClick);
    StatePUMAcceptState = Item(StatePopupMenu, &TApplicationForm::StatePUMAcceptStateClick);
    StatePUMAcceptAndEndState = Item(StatePopupMenu, &TApplicationForm::StatePUMAcceptAndEndStateClick);
    StatePUMFailAndEndState = Item(StatePopupMenu, &TApplicationForm::StatePUMFailAndEndStateClick);
    StatePopupMenu->addSeparator();
    StatePUMMakeFirst = Item(StatePopupMenu, &TApplicationForm::StatePUMMakeFirstClick);
    StatePUMFirstSub = StatePopupMenu->addMenu(QString());
    StatePUMFSRotateArrow = Item(StatePUMFirstSub, &TApplicationForm::StatePUMFSRotateArrowClick);
    StatePopupMenu->addSeparator();
    StatePUMDelete = Item(StatePopupMenu, &TApplicationForm::StatePUMDeleteClick);

    TransitionPopupMenu = new QMenu(this);
    TransitionMenuEditSymbols = Item(TransitionPopupMenu, &TApplicationForm::TransitionMenuEditSymbolsClick);
    TransitionMenuSetRadius = Item(TransitionPopupMenu, &TApplicationForm::TransitionMenuSetRadiusClick);
    TransitionMenuRotate = Item(TransitionPopupMenu, &TApplicationForm::TransitionMenuRotateClick);
    TransitionMenuDisplayLabel = Item(TransitionPopupMenu, &TApplicationForm::TransitionMenuDisplayLabelClick);
    TransitionMenuDisplayLabel->setCheckable(true);
    TransitionMenuDisplayLabel->setChecked(true);
    TransitionPopupMenu->addSeparator();
    TransitionMenuDelete = Item(TransitionPopupMenu, &TApplicationForm::TransitionMenuDeleteClick);
}

// ---------------------------------------------------------------- icons

void TApplicationForm::LoadIcons() {
    const TGraphicLibrary* Library = AppControl->GraphicLibrary.get();
    if (!Library) return;
    const std::pair<const char*, QList<QIcon>*> Lists[] = {
        {"Toolbar_icons", &ApplicationToolbarImages},
        {"Mainmenu_icons", &ApplicationMenubarImages},
        {"Statemenu_icons", &ApplicationStatemenuImages},
        {"Eventmenu_icons", &ApplicationTransitionmenuImages},
    };
    for (const auto& [Name, Images] : Lists) {
        const TGraphicItem* Item = Library->GetItem(Name);
        if (!Item) continue;
        Images->clear();
        for (std::uint32_t I = 0;; ++I) {
            const TPicture* Frame = Item->GetFrame(I);
            if (!Frame) break;
            Images->append(QIcon(QPixmap::fromImage(*Frame)));
        }
    }
    ApplyIcons();
}

// Image i of each list goes where the layout puts image i.
void TApplicationForm::ApplyIcons() {
    const QList<QIcon>& Tool = ApplicationToolbarImages;
    SetIcon(TBSelect, Tool, 0);
    SetIcon(TBNewState, Tool, 1);
    SetIcon(TBNewTransitionLine, Tool, 2);
    SetIcon(TBFitToGrid, Tool, 3);
    SetIcon(TBTestSentence, Tool, 4);
    SetIcon(TBTestSentenceAnim, Tool, 5);
    const QList<QIcon>& Menu = ApplicationMenubarImages;
    SetIcon(MMNewMachine, Menu, 0);
    SetIcon(MMCloseMachine, Menu, 1);
    SetIcon(MMSaveMachine, Menu, 2);
    SetIcon(MMSaveMachineAs, Menu, 3);
    SetIcon(MMOpenMachine, Menu, 4);
    SetIcon(MMExit, Menu, 5);
    SetIcon(MMLanguage, Menu, 6);
    SetIcon(MMLangDefault, Menu, 7);
    SetIcon(MMLangEnglish, Menu, 8);
    const QList<QIcon>& State = ApplicationStatemenuImages;
    SetIcon(StatePUMNormalState, State, 0);
    SetIcon(StatePUMAcceptState, State, 1);
    SetIcon(StatePUMAcceptAndEndState, State, 2);
    SetIcon(StatePUMFailAndEndState, State, 3);
    SetIcon(StatePUMMakeFirst, State, 4);
    SetIcon(StatePUMFirstSub, State, 5);
    SetIcon(StatePUMFSRotateArrow, State, 5);
    SetIcon(StatePUMDelete, State, 6);
    const QList<QIcon>& Transition = ApplicationTransitionmenuImages;
    SetIcon(TransitionMenuEditSymbols, Transition, 0);
    SetIcon(TransitionMenuSetRadius, Transition, 3);
    SetIcon(TransitionMenuRotate, Transition, 1);
    SetTransitionLabelIcon();
    SetIcon(TransitionMenuDelete, Transition, 2);
}

// The label item's icon shows whether the label is on.
void TApplicationForm::SetTransitionLabelIcon() {
    SetIcon(TransitionMenuDisplayLabel, ApplicationTransitionmenuImages, TransitionMenuDisplayLabel->isChecked() ? 4 : 5);
}

// ---------------------------------------------------------------- texts

void TApplicationForm::ApplyQtTranslation() {
    const std::string Language = Text("qt_language");
    if (Language == QtLanguage) return;
    QtLanguage = Language;
    if (QtTranslator) {
        QCoreApplication::removeTranslator(QtTranslator.get());
        QtTranslator.reset();
    }
    std::unique_ptr<QTranslator> Translator = std::make_unique<TQtCatalogue>();
    // A missing key reads as the key itself, which names no catalogue: Qt
    // then keeps its built-in English.
    if (Translator->load(QStringLiteral("qtbase_") + Q(Language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(Translator.get());
        QtTranslator = std::move(Translator);
    }
}

void TApplicationForm::ApplyTranslation() {
    ApplyQtTranslation();
    const auto Caption = [this](auto* Item, const char* Key) { Item->setTitle(Q(Text(Key))); };
    Caption(MMFile, "menufile");
    MMExit->setText(Q(Text("menuexit")));
    MMNewMachine->setText(Q(Text("menunewmachine")));
    MMSaveMachine->setText(Q(Text("menusavemachine")));
    MMCloseMachine->setText(Q(Text("menuclosemachine")));
    MMSaveMachineAs->setText(Q(Text("menusavemachineas")));
    MMOpenMachine->setText(Q(Text("menuopenmachine")));
    Caption(MMSettings, "menusettings");
    Caption(MMLanguage, "menulanguage");
    MMLangDefault->setText(Q(Text("menulangslovak")));
    MMLangEnglish->setText(Q(Text("menulangenglish")));
    MMAbout->setText(Q(Text("menuabout")));
    ApplyViewTexts();
    ApplyTestsPanelTexts();
    ApplyAssignmentTexts();
    ApplyKeyboardTexts();
    ApplyEditTexts();
    ApplyAnimationTexts();
    ApplyExportTexts();
    if (Recovery) Recovery->ApplyTexts();
    // The corner bar keeps the width of its former text; without a new size
    // a longer caption folds into the bar's overflow arrow.
    if (QWidget* Corner = menuBar()->cornerWidget(Qt::TopRightCorner)) {
        Corner->resize(Corner->sizeHint());
        menuBar()->setCornerWidget(Corner, Qt::TopRightCorner);
    }

    setWindowTitle(Q(WindowCaption()));

    const std::pair<QAction*, std::pair<const char*, const char*>> Buttons[] = {
        {TBSelect, {"toolbarselect", " (F2)"}},
        {TBNewState, {"toolbarnewstate", " (F3)"}},
        {TBNewTransitionLine, {"toolbarneweventline", " (F4)"}},
        {TBFitToGrid, {"toolbarsnaptogrid", " (F5)"}},
        {TBTestSentence, {"toolbartestsentence", " (F6)"}},
        {TBTestSentenceAnim, {"toolbartestsentenceanimated", " (F7)"}},
    };
    for (const auto& [Button, KeyAndShortcut] : Buttons) {
        const std::string Caption = Text(KeyAndShortcut.first);
        Button->setText(Q(Caption));
        Button->setToolTip(Q(Caption + KeyAndShortcut.second));
    }

    StatePUMNormalState->setText(Q(Text("statepum_normal_state")));
    StatePUMAcceptState->setText(Q(Text("statepum_accept_state")));
    StatePUMAcceptAndEndState->setText(Q(Text("statepum_accept_end_state")));
    StatePUMFailAndEndState->setText(Q(Text("statepum_fail_end_state")));
    StatePUMMakeFirst->setText(Q(Text("statepum_make_first")));
    StatePUMFirstSub->setTitle(Q(Text("statepum_first_sub")));
    StatePUMFSRotateArrow->setText(Q(Text("statepum_fs_rotate_arrow")));
    StatePUMDelete->setText(Q(Text("statepum_delete")));

    TransitionMenuEditSymbols->setText(Q(Text("eventpum_edit_symbols")));
    TransitionMenuSetRadius->setText(Q(Text("eventpum_set_radius")));
    TransitionMenuRotate->setText(Q(Text("eventpum_rotate")));
    TransitionMenuDisplayLabel->setText(Q(Text("eventpum_label_display")));
    TransitionMenuDelete->setText(Q(Text("eventpum_delete")));

    if (NewMachineForm) NewMachineForm->ApplyTexts([this](const std::string& Key) { return Text(Key); });
    if (AboutForm)
        AboutForm->SetTexts(Text("aboutform_caption"), Text("aboutform_appname"), Text("aboutform_copyright"),
                            Text("aboutform_version") + " " + VostrelVersion);
}
