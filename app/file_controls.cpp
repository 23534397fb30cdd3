/*
 * Fills the recent files menu, passes a picked name to the file feature and composes the window
 * caption. The menu and the caption use the attached context without checking it, so they may run
 * only between Attach and Detach.
 */
#include "app/file_controls.h"
#include "app/qt_text.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include "app/document.h"
#include "app/file_feature.h"
#include "app/recent_files.h"

namespace {


}  // namespace

TFileControls::TFileControls(QWidget& Window, std::function<void(bool Opened)> Opened)
    : Window(Window), Opened(std::move(Opened)) {}

void TFileControls::Attach(TFeatureContext ContextValue, TFileFeature& FilesValue) {
    // A context holds references and cannot be assigned, so emplace builds a new one in place,
    // replacing one attached earlier.
    Context.emplace(std::move(ContextValue));
    Files = &FilesValue;
}

void TFileControls::Detach() {
    Context.reset();
    Files = nullptr;
}

std::string TFileControls::Text(const std::string& Key) const {
    return Context->Text(Key);
}

void TFileControls::CreateRecentMenu(QMenu& FileMenu) {
    Recent = FileMenu.addMenu(QString());
    Recent->setObjectName("RecentMenu");
    // Built when opened: the list follows every open and save, and the texts
    // the language.
    QObject::connect(Recent, &QMenu::aboutToShow, &Window, [this] { FillRecentMenu(); });
}

void TFileControls::FillRecentMenu() {
    Recent->setTitle(Q(Text("recent_menu")));
    Recent->clear();
    const std::vector<std::string> Names = Files->RecentFiles().List();
    if (Names.empty()) {
        Recent->addAction(Q(Text("recent_none")))->setEnabled(false);
        return;
    }
    int Number = 0;
    for (const std::string& Name : Names) {
        QString Shown = QDir::toNativeSeparators(Q(Name));
        // A single & in a menu text marks the shortcut letter; doubled, a&b.mch reads as it is
        // named.
        Shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The path goes in last, so a %1 inside a file name is not taken for a placeholder.
        QAction* Action = Recent->addAction(QStringLiteral("&%1 %2").arg(++Number).arg(Shown));
        // Name is captured by copy because the list is gone by the time the entry is clicked.
        QObject::connect(Action, &QAction::triggered, &Window, [this, Name] { OpenRecent(Name); });
    }
}

void TFileControls::OpenRecent(const std::string& Name) {
    if (Context->Busy()) return;
    // Opened hears of a failed open too, but of nothing when the click is ignored as busy.
    Opened(Files->OpenRecentFile(Name));
}

std::string TFileControls::Caption() const {
    const TDocument& Document = Context->Document;
    std::string Caption = Text("appformcaption");
    if (!Document.FileName.empty()) Caption += " - " + Document.FileName;
    // The mark follows the file's name; a machine never saved has none,
    // unless it came back from a recovery copy and is still unsaved.
    if ((!Document.FileName.empty() || Document.IsRecovered()) && Document.IsModified()) Caption += " *";
    return Caption;
}
