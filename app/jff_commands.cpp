// Opening and saving the automaton XML (.jff) beside the program's own
// machine files: the file's ending decides, and a .mch is read and written
// by the model exactly as before.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/file_feature.h"
#include "interop/jff_file.h"
#include "model/file_saving.h"
#include "model/machine.h"

bool TFileFeature::IsJffName(const std::string& Name) {
    std::string Ending = std::filesystem::path(Name).extension().string();
    std::transform(Ending.begin(), Ending.end(), Ending.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Ending == ".jff";
}

TMachineFileLoad TFileFeature::LoadJffMachine(const std::string& Name) {
    // The window runs deterministic machines: it opens a nondeterministic
    // file as its subset machine, as it always has.
    TJffRead Read = LoadJffFile(Name, Seam.Library(), true);
    TMachineFileLoad Loaded;
    ReadJffChanges.clear();
    if (!Read.Machine) {
        const std::string Why = Read.ErrorKey.empty() ? Read.Error : Context.Text(Read.ErrorKey);
        Context.UserInterface.ShowMessage(Context.Text("jff_open_caption"), Context.Text("jff_open_refused") + "\r\r" + Why,
                                          TMessageType::Error, mbOK);
        Loaded.Reported = true;
        return Loaded;
    }
    // What the machine says that the file did not: saved over the file, it
    // would change it.
    if (Read.Determinised) ReadJffChanges.push_back("jff_loses_nondeterminism");
    if (Read.Completed) ReadJffChanges.push_back("jff_loses_gaps");
    if (Read.Determinised) {
        Context.UserInterface.ShowMessage(Context.Text("jff_open_caption"), Context.Text("jff_open_determinised"),
                                   TMessageType::Information, mbOK);
        Loaded.Reported = true;
    }
    Loaded.Machine = std::move(Read.Machine);
    return Loaded;
}

namespace {

// What the automaton XML cannot hold of this machine, as translation keys:
// a file written and read back comes without it. An end state's own
// transitions are never written (a fail-and-end state reads nothing, an
// accept-and-end one everything into itself), and a fail-and-end state
// comes back as one.
std::vector<std::string> JffLosses(const TMachine& Machine) {
    bool EndKinds = false, Else = false, Loops = false, Labels = false;
    for (const auto& State : Machine.States) EndKinds = EndKinds || State->Kind == skAcceptAndEnd;
    for (const TTransition* Transition : Machine.Transitions) {
        if (Transition->Source && (Transition->Source->Kind == skAcceptAndEnd || Transition->Source->Kind == skFailAndEnd))
            continue;
        Else = Else || Transition->Kind == ekElse;
        // The reader puts every loop above its state at the new loop's size.
        Loops = Loops || (Transition->IsLoop() && (Transition->Angle != 45 || Transition->Radius != NewLoopRadius));
        Labels = Labels || !Transition->ShowLabel;
    }
    std::vector<std::string> Keys;
    if (EndKinds) Keys.push_back("jff_loses_end_kinds");
    if (Else) Keys.push_back("jff_loses_else");
    if (!Machine.States.empty() && Machine.FirstStateArrowAngle != 270) Keys.push_back("jff_loses_arrow");
    if (Loops) Keys.push_back("jff_loses_loops");
    if (Labels) Keys.push_back("jff_loses_labels");
    return Keys;
}

}  // namespace

// Ctrl+S on a machine read from automaton XML: asked, as office programs
// ask, whether to keep that form, naming what saving would change in the
// file (what reading it changed, what the form cannot hold); nothing is
// asked when the file would say what it said.
TModalResult TFileFeature::AskKeepJffForm() {
    std::vector<std::string> Losses = OpenJffChanges;
    for (std::string& Key : JffLosses(*Context.Document.Machine)) Losses.push_back(std::move(Key));
    if (Losses.empty()) return TModalResult::Yes;
    std::string Text = Context.Text("jff_keep_losses");
    for (const std::string& Key : Losses) Text += "\r- " + Context.Text(Key);
    Text += "\r\r" + Context.Text("jff_keep_question");
    return Context.UserInterface.ShowMessage(Context.Text("jff_keep_caption"), Text, TMessageType::Confirmation,
                                      mbYes | mbNo | mbCancel, TModalResult::No);
}

bool TFileFeature::SaveMachineTo(const std::string& Name) {
    if (!IsJffName(Name)) return Context.Document.Machine->SaveToFile(Name, *FileReport, Seam.Selection());
    std::string Bytes, Error;
    if (!WriteJff(*Context.Document.Machine, Bytes, Error)) {
        Context.UserInterface.ShowMessage(Context.Text("jff_save_caption"),
                                          Context.Text("jff_save_refused") + "\r\r" + Error, TMessageType::Error, mbOK);
        return false;
    }
    return WriteFileReporting(Name, Bytes, "jff_save_caption");
}

// The bytes replace the file whole or not at all; a failure says which.
bool TFileFeature::WriteFileReporting(const std::string& Name, const std::string& Bytes,
                                             const std::string& CaptionKey) {
    switch (ReplaceFileContents(Name, Bytes)) {
        case TSaveResult::Saved: return true;
        case TSaveResult::Unwritable: Context.ShowError(CaptionKey, "machine_save_to_file_error_unwritable"); break;
        case TSaveResult::WriteFailed: Context.ShowError(CaptionKey, "export_error_write_failed"); break;
    }
    return false;
}
