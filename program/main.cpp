// The program body: the application object, its four windows in order, the
// splash screen until the main window has started, and the message loop.
#include <string>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QIcon>

#include "app/file_feature.h"
#include "app/appcontrol.h"
#include "app/main_window.h"
#include "app/new_machine_form.h"
#include "base/version.h"
#include "program/about.h"
#include "program/command_line.h"
#include "program/splash.h"

int main(int argc, char** argv) {
    if (const int Status = AnswerCommandLine(argc, argv, stdout); Status >= 0) return Status;
    QApplication Application(argc, argv);
    QApplication::setApplicationName("Vostrel");
    QApplication::setOrganizationName("ZEM");
    QApplication::setApplicationVersion(VostrelVersion);
    QGuiApplication::setDesktopFileName("vostrel");

    // The program reads language/ and graphics/ from its own directory; the
    // path is resolved, so a link in bin/ leads here too.
    const std::string ApplicationPath = QFile::encodeName(QCoreApplication::applicationDirPath() + "/").toStdString();
    QApplication::setWindowIcon(QIcon(QString::fromUtf8(ApplicationPath + "graphics/app_icon.png")));

    std::vector<std::string> Parameters;
    const QStringList Arguments = QCoreApplication::arguments();
    for (qsizetype I = 1; I < Arguments.size(); ++I) Parameters.push_back(QFile::encodeName(Arguments[I]).toStdString());

    TApplicationForm ApplicationForm(ApplicationPath, Parameters);
    TNewMachineForm NewMachineForm(
        [&ApplicationForm](const TSymbolSet& Alphabet) { return ApplicationForm.AppControl->Files().NewMachine(Alphabet); },
        &ApplicationForm);
    ApplicationForm.SetNewMachineForm(&NewMachineForm);
    TAppSplash AppSplash(ApplicationPath);
    TAboutForm AboutForm(ApplicationPath, &ApplicationForm);
    ApplicationForm.SetAboutForm(&AboutForm);

    // The splash screen goes before the start-up's first box, or when the
    // start-up ends.
    ApplicationForm.HideSplash = [&AppSplash] { AppSplash.hide(); };
    ApplicationForm.show();
    return Application.exec();
}
