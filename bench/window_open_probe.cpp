// The program's main window opening one machine file, as the program does
// from its command line, reporting when the caption first names the file and
// when the first whole surface has been drawn after that; then it leaves at
// once, so neither the user's settings nor the time to free the machine
// enter the measurement.
//
//   window_open_probe PROGRAM_DIR FILE.mch
//
// Prints "caption NS" and "drawn NS": steady-clock readings (CLOCK_MONOTONIC,
// the same clock in every process), so the caller can subtract the moment it
// started the process. Exit status 0 when both were seen, 2 on a timeout.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include "app/appcontrol.h"
#include "app/main_window.h"

namespace {

// The probe leaves by _Exit, the quickest way past tearing down a big machine,
// so nothing would remove its settings folder on the way out.
QTemporaryDir* ConfigFolder = nullptr;

[[noreturn]] void Leave(int Code) {
    if (ConfigFolder) ConfigFolder->remove();
    std::_Exit(Code);
}

long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class TCaptionWatch final : public QObject {
public:
    TCaptionWatch(TApplicationForm& Form, QString FileName) : Form(Form), FileName(std::move(FileName)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched == &Form && Event->type() == QEvent::WindowTitleChange && !Seen &&
            Form.windowTitle().contains(FileName)) {
            Seen = true;
            std::printf("caption %lld\n", Now());
            std::fflush(stdout);
            // The redraw the opening asked for comes next, from the render thread.
            Form.AppControl->ViewFeature().SetOnSurfaceDrawn([] {
                std::printf("drawn %lld\n", Now());
                std::fflush(stdout);
                Leave(0);
            });
        }
        return false;
    }

private:
    TApplicationForm& Form;
    QString FileName;
    bool Seen = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_open_probe PROGRAM_DIR FILE.mch\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VOSTREL_SPLASH_MS")) qputenv("VOSTREL_SPLASH_MS", "0");
    QTemporaryDir ConfigDir;  // never the user's settings
    ConfigFolder = &ConfigDir;
    qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", ConfigDir.path().toUtf8());

    int QtArgc = 1;
    QApplication Application(QtArgc, argv);
    std::string ProgramDir = argv[1];
    if (ProgramDir.empty() || ProgramDir.back() != '/') ProgramDir += '/';
    TApplicationForm Form(ProgramDir, std::vector<std::string>{argv[2]});
    TCaptionWatch Watch(Form, QString::fromLocal8Bit(argv[2]));
    Form.installEventFilter(&Watch);
    QTimer::singleShot(120'000, [] { Leave(2); });
    Form.show();
    return Application.exec();
}
