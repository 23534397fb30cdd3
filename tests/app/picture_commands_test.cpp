// The picture export driven through the seam (the format by the dialog's
// choice, the background, the file left whole on a refusal or failure), the
// picture on the clipboard, and the automaton XML (.jff) opened and saved
// through the same file commands as the program's own machines.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QImage>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/picture_commands.h"
#include "app_test_support.h"
#include "interop/jff_file.h"

namespace {

QImage ImageOf(const std::string& Bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(Bytes.data()), static_cast<int>(Bytes.size()), "PNG");
}

class AppPictureCommands : public TControlFixture {
protected:
    void SetUp() override {
        TControlFixture::SetUp();
        ASSERT_TRUE(Control->LoadGraphics());
    }
    std::string File(const std::string& Name) const { return Folder.path().toStdString() + "/" + Name; }

    // Runs the export with the dialog answering Format and Background and
    // the file dialog Name; returns what the command returned.
    bool Export(TExportFormat Format, bool Transparent, const std::string& Name) {
        Ui.Exports = {std::make_pair(Format, Transparent)};
        Ui.Files = {Name};
        return Control->Pictures().ExportPicture();
    }
    QTemporaryDir Folder;
};

TEST_F(AppPictureCommands, ExportWritesTheChosenFormat) {
    BuildEndsInOne();
    struct TCase {
        TExportFormat Format;
        const char* Ending;
        std::string Start;  // the file's first bytes
    };
    const TCase Cases[] = {
        {TExportFormat::Png1, "png", "\x89PNG"},
        {TExportFormat::Png4, "png", "\x89PNG"},
        {TExportFormat::Svg, "svg", "<?xml"},
        {TExportFormat::Pdf, "pdf", "%PDF-"},
        {TExportFormat::Tikz, "tex", "% Needs"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Ending + std::to_string(static_cast<int>(Case.Format)));
        Ui.Asked.clear();
        const std::string Name = File("picture" + std::to_string(static_cast<int>(Case.Format)) + "." + Case.Ending);
        ASSERT_TRUE(Export(Case.Format, false, Name));
        // The dialog offers every format, then the file dialog the chosen one.
        EXPECT_EQ(Ui.LastExport.FormatNames.size(), 6u);
        ASSERT_EQ(Ui.Asked.size(), 2u);
        EXPECT_EQ(Ui.Asked[1].Dialog.DefaultExt, Case.Ending);
        EXPECT_NE(Ui.Asked[1].Dialog.Filter.find(std::string("|*.") + Case.Ending + "|"), std::string::npos);
        EXPECT_EQ(ReadAll(Name).rfind(Case.Start, 0), 0u);
    }
    // The scale multiplies the picture's size; the background is a choice.
    const QImage One = QImage(QString::fromStdString(File("picture0.png")));
    const QImage Four = QImage(QString::fromStdString(File("picture2.png")));
    ASSERT_FALSE(One.isNull());
    EXPECT_EQ(Four.size(), One.size() * 4);
    EXPECT_EQ(qAlpha(One.pixel(0, 0)), 255);
    ASSERT_TRUE(Export(TExportFormat::Png1, true, File("clear.png")));
    EXPECT_EQ(qAlpha(QImage(QString::fromStdString(File("clear.png"))).pixel(0, 0)), 0);
    // The next dialog starts with the last choice.
    Ui.Files = {std::nullopt};
    Ui.Exports = {std::make_pair(TExportFormat::Svg, false)};
    EXPECT_FALSE(Control->Pictures().ExportPicture());
    EXPECT_EQ(Ui.LastExport.Format, TExportFormat::Png1);
    EXPECT_TRUE(Ui.LastExport.Transparent);
}

TEST_F(AppPictureCommands, NothingIsWrittenWhenRefusedOrFailing) {
    BuildEndsInOne();
    const std::string Name = File("kept.svg");
    WriteAll(Name, "old");

    Ui.Exports = {std::nullopt};
    EXPECT_FALSE(Control->Pictures().ExportPicture());
    EXPECT_EQ(Ui.Asked.size(), 1u);  // no file dialog after a cancelled choice

    Ui.Answers = {TModalResult::No};
    EXPECT_FALSE(Export(TExportFormat::Svg, false, Name));
    EXPECT_EQ(Ui.Asked.back().Text, T("files_replace_file_prompt"));
    EXPECT_EQ(ReadAll(Name), "old");

    // A folder that does not exist: an error box and no file.
    Ui.Asked.clear();
    const std::string Nowhere = File("missing/picture.png");
    EXPECT_FALSE(Export(TExportFormat::Png2, false, Nowhere));
    ASSERT_FALSE(Ui.Asked.empty());
    EXPECT_EQ(Ui.Asked.back().Type, TMessageType::Error);
    EXPECT_FALSE(std::filesystem::exists(Nowhere));

    // Without a machine nothing is asked.
    ASSERT_TRUE(Control->Files().CloseMachine(true));
    Ui.Asked.clear();
    EXPECT_FALSE(Control->Pictures().ExportPicture());
    EXPECT_FALSE(Control->Pictures().CopyPictureToClipboard());
    EXPECT_TRUE(Ui.Asked.empty());
}

TEST_F(AppPictureCommands, CopyPutsThePictureOnTheClipboard) {
    BuildEndsInOne();
    ASSERT_TRUE(Control->Pictures().CopyPictureToClipboard());
    const QImage Image = ImageOf(Ui.ClipboardPng);
    ASSERT_FALSE(Image.isNull());
    // Both states (200 units apart) and their loops fit, at twice the size.
    EXPECT_GT(Image.width(), 2 * 200);
    EXPECT_NE(Ui.ClipboardSvg.find("<svg"), std::string::npos);
    EXPECT_FALSE(Ui.Clipboard);  // the symbols' text clipboard is untouched
}

// A two-state automaton: q0 -a-> q1 (final), q1 -b-> q1; with Extra added.
std::string JffFile(const std::string& Extra = "", const std::string& Type = "fa") {
    return "<?xml version=\"1.0\"?>\n<structure><type>" + Type +
           "</type><automaton>"
           "<state id=\"0\"><x>10</x><y>20</y><initial/></state>"
           "<state id=\"1\"><x>200</x><y>20</y><final/></state>"
           "<transition><from>0</from><to>1</to><read>a</read></transition>"
           "<transition><from>1</from><to>1</to><read>b</read></transition>" +
           Extra + "</automaton></structure>\n";
}

TEST_F(AppPictureCommands, OpensAutomatonXml) {
    struct TCase {
        std::string Bytes;
        bool Opens;
        const char* Box;  // the key of the box shown, or empty
    };
    const TCase Cases[] = {
        {JffFile(), true, ""},
        // A second move on a from q0: the subset machine, and a box saying so.
        {JffFile("<transition><from>0</from><to>0</to><read>a</read></transition>"), true, "jff_open_determinised"},
        {JffFile("", "pda"), false, "jff_open_refused"},
        {"<structure><type>fa", false, "jff_open_refused"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Bytes);
        const std::string Name = File("in.jff");
        WriteAll(Name, Case.Bytes);
        ASSERT_TRUE(Control->Files().CloseMachine(true));
        Ui.Asked.clear();
        Ui.Files = {Name};
        TFileDialog Dialog;
        EXPECT_EQ(Control->Files().OpenMachine(Dialog), Case.Opens);
        ASSERT_FALSE(Ui.Asked.empty());
        EXPECT_NE(Ui.Asked[0].Dialog.Filter.find("*.mch;*.jff"), std::string::npos);
        EXPECT_FALSE(Ui.Asked[0].Save);
        if (*Case.Box) {
            ASSERT_EQ(Ui.Asked.size(), 2u);
            EXPECT_EQ(Ui.Asked[1].Text.rfind(T(Case.Box), 0), 0u) << Ui.Asked[1].Text;
        } else {
            EXPECT_EQ(Ui.Asked.size(), 1u);
        }
        EXPECT_EQ(Control->HasMachine(), Case.Opens);
        EXPECT_EQ(Control->Document().FileName, Case.Opens ? Name : std::string());
        if (!Case.Opens) continue;
        // A deterministic file keeps its positions; subset states are spread
        // on the grid afresh.
        if (!*Case.Box) EXPECT_EQ(Control->Document().Machine->States[0]->X, 10);
        EXPECT_TRUE(Control->Document().Machine->States[0]->Accepts("abb"));
        EXPECT_FALSE(Control->Document().Machine->States[0]->Accepts("ba"));
    }
    // The refusal names what was found.
    WriteAll(File("in.jff"), JffFile("", "turing"));
    ASSERT_TRUE(Control->Files().CloseMachine(true));
    Ui.Asked.clear();
    Ui.Files = {File("in.jff")};
    TFileDialog Dialog;
    EXPECT_FALSE(Control->Files().OpenMachine(Dialog));
    EXPECT_NE(Ui.Asked.back().Text.find("turing"), std::string::npos) << Ui.Asked.back().Text;
}

TEST_F(AppPictureCommands, SavesAutomatonXmlByTheName) {
    BuildEndsInOne();
    TFileDialog Dialog;
    Ui.Files = {File("out.jff")};
    ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    EXPECT_EQ(Control->Document().FileName, File("out.jff"));
    const auto Check = [this] {
        TJffRead Read = LoadJffFile(File("out.jff"), nullptr);
        ASSERT_TRUE(Read.Machine) << Read.Error;
        // A machine lacking moves comes back completed by one refusing state:
        // its own that accepts nothing and leads nowhere, or one added.
        const TMachine& Shown = *Control->Document().Machine;
        const bool DeadEnd = std::any_of(Shown.States.begin(), Shown.States.end(), [](const auto& State) {
            return State->Kind == skNormal && State->Transitions.empty();
        });
        EXPECT_EQ(Read.Machine->States.size(), Shown.States.size() + (Shown.IsComplete() || DeadEnd ? 0 : 1));
        for (const char* Sentence : {"", "0", "1", "01", "10", "0111", "1110"})
            EXPECT_EQ(Read.Machine->States[0]->Accepts(Sentence), Control->Document().Machine->States[0]->Accepts(Sentence))
                << Sentence;
    };
    Check();
    // Save keeps writing the kind the name says, once asked.
    AddState(0, 100);
    Ui.Answers = {TModalResult::Yes};
    ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
    Check();
    EXPECT_EQ(ReadAll(File("out.jff")).rfind("<?xml", 0), 0u);
}

// Ctrl+S on a machine read from automaton XML asks whether to keep that
// form, naming what this machine would lose in it; No saves it as .mch.
TEST_F(AppPictureCommands, SavingOverAutomatonXmlAsksToKeepItsForm) {
    BuildEndsInOne();
    TFileDialog Dialog;
    Ui.Files = {File("m.jff")};
    ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    ASSERT_TRUE(Control->Files().OpenMachineFile(File("m.jff")));
    // Read back, the machine has nothing the form cannot hold.
    Ui.Asked.clear();
    ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
    EXPECT_TRUE(Ui.Asked.empty());
    const std::string Written = ReadAll(File("m.jff"));

    Press(100, 0);
    Control->Editing().SetSelectedStateKind(skAcceptAndEnd);
    Control->Editing().SetFirstStateArrowAngle(90);
    Ui.Answers = {TModalResult::Cancel};
    EXPECT_FALSE(Control->Files().SaveMachine(Dialog));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Caption, T("jff_keep_caption"));
    EXPECT_EQ(Ui.Asked[0].Buttons, unsigned(mbYes | mbNo | mbCancel));
    EXPECT_EQ(Ui.Asked[0].Text, T("jff_keep_losses") + "\r- " + T("jff_loses_end_kinds") + "\r- " +
                                    T("jff_loses_arrow") + "\r\r" + T("jff_keep_question"));
    EXPECT_EQ(ReadAll(File("m.jff")), Written);
    EXPECT_TRUE(Control->Document().IsModified());

    Ui.Asked.clear();
    Ui.Answers = {TModalResult::No};
    Ui.Files = {File("m.mch")};
    ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
    ASSERT_EQ(Ui.Asked.size(), 2u);
    EXPECT_EQ(Ui.Asked[1].Kind, TAskKind::FileDialog);
    EXPECT_EQ(Ui.Asked[1].Dialog.FileName, File("m.mch"));
    EXPECT_EQ(Control->Document().FileName, File("m.mch"));
    EXPECT_EQ(ReadAll(File("m.jff")), Written);
    EXPECT_FALSE(Control->Document().IsModified());
    ASSERT_TRUE(Control->Files().OpenMachineFile(File("m.mch")));
    EXPECT_EQ(Control->Document().Machine->States[1]->Kind, skAcceptAndEnd);
    EXPECT_EQ(Control->Document().Machine->FirstStateArrowAngle, 90);
}

// An opened .jff whose automaton reading changed (made deterministic, its
// missing moves added) shows as it was read, unchanged; Ctrl+S asks before
// writing that machine over the file, naming what changes, and No leaves the
// file as it was. A file read as it is saves without a question.
TEST_F(AppPictureCommands, SavingAnOpenedJffThatReadingChangedAsksFirst) {
    const std::string Complete = "<transition><from>0</from><to>0</to><read>b</read></transition>"
                                 "<transition><from>1</from><to>1</to><read>a</read></transition>";
    const std::string Choice = "<transition><from>0</from><to>0</to><read>a</read></transition>";
    struct TCase {
        std::string Bytes;
        std::vector<std::string> Changes;
    };
    const TCase Cases[] = {
        {JffFile(Complete), {}},
        {JffFile(), {"jff_loses_gaps"}},
        {JffFile(Choice), {"jff_loses_nondeterminism", "jff_loses_gaps"}},
    };
    const std::string Name = File("student.jff");
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Bytes);
        WriteAll(Name, Case.Bytes);
        std::filesystem::remove(File("student.mch"));
        ASSERT_TRUE(Control->Files().OpenMachineFile(Name));
        EXPECT_FALSE(Control->Document().IsModified());
        Ui.Asked.clear();
        TFileDialog Dialog;
        if (Case.Changes.empty()) {
            EXPECT_TRUE(Control->Files().SaveMachine(Dialog));
            EXPECT_TRUE(Ui.Asked.empty());
            continue;
        }
        Ui.Answers = {TModalResult::No};
        Ui.Files = {File("student.mch")};
        ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
        ASSERT_EQ(Ui.Asked.size(), 2u);
        EXPECT_EQ(Ui.Asked[0].Caption, T("jff_keep_caption"));
        std::string Expected = T("jff_keep_losses");
        for (const std::string& Key : Case.Changes) Expected += "\r- " + T(Key);
        EXPECT_EQ(Ui.Asked[0].Text, Expected + "\r\r" + T("jff_keep_question"));
        EXPECT_EQ(ReadAll(Name), Case.Bytes);
        EXPECT_EQ(Control->Document().FileName, File("student.mch"));

        // Yes writes the machine as read; the file then says what it does,
        // and the next save asks nothing.
        ASSERT_TRUE(Control->Files().OpenMachineFile(Name));
        Ui.Asked.clear();
        Ui.Answers = {TModalResult::Yes};
        ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
        EXPECT_EQ(Ui.Asked.size(), 1u);
        EXPECT_NE(ReadAll(Name), Case.Bytes);
        Ui.Asked.clear();
        ASSERT_TRUE(Control->Files().SaveMachine(Dialog));
        EXPECT_TRUE(Ui.Asked.empty());
    }
}

}  // namespace
