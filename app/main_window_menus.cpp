// The main window's menus, tool bar and texts: building the actions, giving
// them their icons from the graphic library and the chosen language's texts.
#include "app/equivalence_dock.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/recovery_feature.h"

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>
#include <QTranslator>

#include "app/assignment_dock.h"
#include "app/edit_controls.h"
#include "app/file_controls.h"
#include "app/keyboard_editing.h"
#include "app/new_machine_form.h"
#include "app/state_kinds.h"
#include "app/tests_dock.h"
#include "base/version.h"
#include "render/graphic_library.h"

namespace {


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
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, ToolBar);
    Commands->Fill(*ToolBar, {"selectTool", "-", "newStateTool", "newTransitionTool", "-", "snapToGrid", "-",
                                         "testSentence", "testSentenceAnimated"});
}

void TApplicationForm::CreateMainMenu() {
    QMenuBar* Bar = menuBar();
    FileMenu = Bar->addMenu(QString::fromUtf8("&Súbor"));
    Commands->Fill(*FileMenu, {"newMachine", "-", "closeMachine", "-", "saveMachine", "saveMachineAs", "openMachine"});
    FileCtl->CreateRecentMenu(*FileMenu);
    Commands->Fill(*FileMenu, {"-", "exportPicture", "copyPicture", "-", "exit"});
    EditCtl->CreateEditMenu(*Bar, *ToolBar);
    ViewMenu = &Views->CreateMenu(*Bar);
    Animations->CreateMenu(*Bar);
    EditCtl->CreateToolsMenu(*Bar);

    SettingsMenu = Bar->addMenu(QString::fromUtf8("&Nastavenia"));
    LanguageMenu = SettingsMenu->addMenu(QString::fromUtf8("&Jazyk"));
    Commands->Fill(*LanguageMenu, {"languageSlovak", "languageEnglish"});
    Views->CreateSettings(*SettingsMenu);

    // About sits at the right end of the bar: a second bar in its corner
    // looks and behaves like the rest of the menu.
    auto* RightBar = new QMenuBar(Bar);
    RightBar->setObjectName("AboutBar");
    RightBar->addAction(Command("about"));
    Bar->setCornerWidget(RightBar, Qt::TopRightCorner);
}

// ---------------------------------------------------------------- icons

void TApplicationForm::LoadIcons() {
    const TGraphicLibrary* Library = AppControl->Graphics();
    if (!Library) return;
    Commands->ApplyIcons(*Library);
    LanguageMenu->setIcon(Commands->StripIcon("Mainmenu_icons", 6));
    EditCtl->ApplyIcons();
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
    Commands->ApplyTexts([this](const std::string& Key) { return Text(Key); });
    const auto Caption = [this](auto* Item, const char* Key) { Item->setTitle(Q(Text(Key))); };
    Caption(FileMenu, "menufile");
    Caption(SettingsMenu, "menusettings");
    Caption(LanguageMenu, "menulanguage");
    EditCtl->ApplyTexts();
    Views->ApplyTexts();
    if (TestsDock) TestsDock->ApplyTexts();
    if (AssignmentDock) AssignmentDock->ApplyTexts();
    if (EquivalenceDock) EquivalenceDock->ApplyTexts();
    KeyboardCtl->ApplyTexts();
    EditCtl->ShowHistory();
    Animations->ApplyTexts();
    FileCtl->FillRecentMenu();
    if (Recovery) Recovery->ApplyTexts();
    // The corner bar keeps the width of its former text; without a new size
    // a longer caption folds into the bar's overflow arrow.
    if (QWidget* Corner = menuBar()->cornerWidget(Qt::TopRightCorner)) {
        Corner->resize(Corner->sizeHint());
        menuBar()->setCornerWidget(Corner, Qt::TopRightCorner);
    }

    setWindowTitle(Q(FileCtl->Caption()));

    if (NewMachineForm) NewMachineForm->ApplyTexts([this](const std::string& Key) { return Text(Key); });
    if (AboutForm)
        AboutForm->SetTexts(Text("aboutform_caption"), Text("aboutform_appname"), Text("aboutform_copyright"),
                            Text("aboutform_version") + " " + VostrelVersion);
}
