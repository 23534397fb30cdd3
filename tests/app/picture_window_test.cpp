// The window's picture commands and automaton XML files: a .jff named on the
// command line opens with its name in the caption, Ctrl+Shift+C puts the
// picture (not the symbols) on the clipboard, and File ▸ Export picture…
// writes the file the dialogs chose.
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QTest>

#include "app/main_window.h"
#include "app_test_support.h"

namespace {

class PictureWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ConfigDir.isValid());
        ASSERT_TRUE(WorkDir.isValid());
        qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
    }
    void TearDown() override { Form.reset(); }

    void Start(std::vector<std::string> Parameters) {
        Form = std::make_unique<TApplicationForm>(RuntimePath(), std::move(Parameters), &Ui);
        Form->StartupPauseMs = 0;
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        ASSERT_TRUE(Spin([this] { return Form->StartupDone; }));
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    std::string File(const std::string& Name) const { return WorkDir.path().toStdString() + "/" + Name; }
    std::string T(const std::string& Key) { return Form->AppControl->GetText(Key); }

    QTemporaryDir ConfigDir, WorkDir;
    TScriptedUserInterface Ui;
    std::unique_ptr<TApplicationForm> Form;
};

TEST_F(PictureWindow, OpensJffAndExportsItsPicture) {
    const std::string Jff = File("two.jff");
    std::ofstream(Jff) << "<structure><type>fa</type>"
                          "<state id=\"0\"><x>0</x><y>0</y><initial/></state>"
                          "<state id=\"1\"><x>150</x><y>0</y><final/></state>"
                          "<transition><from>0</from><to>1</to><read>a</read></transition></structure>";
    Start({Jff});
    ASSERT_TRUE(Form->AppControl->HasMachine());
    EXPECT_EQ(Form->windowTitle().toStdString(), T("appformcaption") + " - " + Jff);
    EXPECT_TRUE(Ui.Asked.empty());

    QTest::keyClick(Form.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Ui.ClipboardPng.rfind("\x89PNG", 0), 0u);
    EXPECT_FALSE(Ui.Clipboard);
    // The status bar says so.
    EXPECT_EQ(Form->statusBar()->currentMessage().toStdString(), T("export_copied"));

    Ui.Exports = {std::make_pair(TExportFormat::Pdf, false)};
    Ui.Files = {File("two.pdf")};
    Form->Command("exportPicture")->trigger();
    ASSERT_EQ(Ui.Asked.size(), 2u);
    // The file dialog proposes the machine's name with the picture's ending.
    EXPECT_EQ(Ui.Asked[1].Dialog.FileName, File("two.pdf"));
    EXPECT_TRUE(std::filesystem::file_size(File("two.pdf")) > 0);
}

}  // namespace
