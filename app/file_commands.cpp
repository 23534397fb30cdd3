// Creating, closing, saving and opening machines, with the questions that
// protect an open machine. The file format itself is the model's.
#include "app/file_feature.h"

#include <filesystem>
#include <system_error>

#include "app/document.h"
#include "app/edit_history.h"
#include "app/recent_files.h"
#include "model/machine.h"
#include "render/graphic_library.h"  // ReplacePlaceholder

namespace {

// The model's file reader and writer report by key; the user sees an error box.
class TDialogFileReport final : public TFileReport {
public:
    explicit TDialogFileReport(const TFeatureContext& Context) : Context(Context) {}
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override {
        Context.UserInterface.ShowMessage(Context.Text(CaptionKey), Context.Text(MessageKey), TMessageType::Error,
                                          mbOK);
    }
    void Progress(std::uint64_t Done, std::uint64_t Total) override {
        Context.UserInterface.ShowProgress(Context.Text("machine_load_progress"), Done, Total);
    }

private:
    const TFeatureContext& Context;
};

}  // namespace

TFileFeature::TFileFeature(TFeatureContext Context, TEditHistory& History, TAppRegistry& Settings, TFileSeam Seam)
    : Context(std::move(Context)),
      History(History),
      Seam(std::move(Seam)),
      Recent(std::make_unique<TRecentFiles>(Settings)),
      FileReport(std::make_unique<TDialogFileReport>(this->Context)) {}

TFileFeature::~TFileFeature() = default;

bool TFileFeature::NewMachine(const TSymbolSet& Alphabet) {
    if (Context.Busy()) return false;
    if (Alphabet.IsEmpty()) {
        Context.ShowError("newmachine_error_caption", "newmachine_error_message");
        return false;
    }
    // A machine without states is never complete: its overlay shows at once.
    return OpenUntitled(std::make_unique<TMachine>(Alphabet, Seam.Library()), false);
}

bool TFileFeature::OpenUntitled(std::unique_ptr<TMachine> Made, bool Fit) {
    TDocument& Doc = Context.Document;
    if (Doc.Machine) {
        if (Context.AskYesNo("newmachine_query_caption", "newmachine_query_question", TModalResult::Yes) !=
            TModalResult::Yes)
            return false;
        if (!CloseMachine(false)) return false;
    }
    Doc.FileName.clear();
    Seam.ForgetMarks();
    Doc.Machine = std::move(Made);
    History.Reset();
    Seam.Shown();
    if (Fit) Seam.Fit(false);
    Seam.Redraw();
    return true;
}

bool TFileFeature::MayDiscardMachine(const std::string& CaptionKey, const std::string& PromptKey) {
    // Zooming, a test or a save just made leave nothing to lose.
    if (!Context.Document.Machine || !Context.Document.IsModified()) return true;
    const TModalResult Answer = Context.UserInterface.ShowMessage(
        Context.Text(CaptionKey), Context.Text(PromptKey), TMessageType::Confirmation, mbYes | mbNo | mbCancel);
    if (Answer == TModalResult::Cancel) return false;
    if (Answer == TModalResult::Yes) {
        TFileDialog Dialog;
        return SaveMachine(Dialog);
    }
    return true;
}

bool TFileFeature::CloseMachine(bool Silent) {
    if (Context.Busy()) return false;
    if (!Context.Document.Machine) return true;
    if (!Silent && !MayDiscardMachine("machine_close_caption", "machine_close_prompt")) return false;
    DropMachine();
    Context.Document.TellClosed();
    return true;
}

void TFileFeature::DropMachine() {
    FreeMachine();
    OpenJffChanges.clear();
    Context.Document.FileName.clear();
    Seam.Closed();
}

void TFileFeature::FreeMachine() {
    // A stopped animation may still have one step queued for the machine.
    if (Context.Document.Machine) Seam.Releasing();
    Seam.ForgetMarks();
    Context.Document.Machine.reset();
    History.Reset();
}

bool TFileFeature::SaveMachine(TFileDialog& Dialog) {
    TDocument& Doc = Context.Document;
    if (Context.Busy() || !Doc.Machine) return false;
    if (Doc.FileName.empty()) return SaveMachineAs(Dialog);
    if (IsJffName(Doc.FileName)) {
        const TModalResult Keep = AskKeepJffForm();
        if (Keep == TModalResult::Cancel) return false;
        if (Keep == TModalResult::No) {
            Dialog.FileName = std::filesystem::path(Doc.FileName).replace_extension(".mch").string();
            return SaveMachineAs(Dialog);
        }
    }
    if (!SaveMachineTo(Doc.FileName)) return false;
    Doc.MarkSaved();
    OpenJffChanges.clear();  // the file now says what the machine does
    return true;
}

bool TFileFeature::SaveMachineAs(TFileDialog& Dialog) {
    TDocument& Doc = Context.Document;
    if (Context.Busy() || !Doc.Machine) return false;
    ConfigureFileDialog(Dialog, true);
    std::string Name;
    // No to replacing a file goes back to the dialog for another name.
    for (;;) {
        if (!Context.UserInterface.RunFileDialog(Dialog, true)) return false;
        Name = Dialog.FileName;
        std::error_code Error;
        if (!std::filesystem::exists(Name, Error) ||
            Context.AskYesNo("files_save_dialog_title", "files_replace_file_prompt") == TModalResult::Yes)
            break;
    }
    if (!SaveMachineTo(Name)) return false;
    Doc.FileName = Name;
    Doc.MarkSaved();
    OpenJffChanges.clear();
    Recent->Remember(Name);
    return true;
}

bool TFileFeature::OpenMachine(TFileDialog& Dialog) {
    if (Context.Busy()) return false;
    ConfigureFileDialog(Dialog, false);
    if (!Context.UserInterface.RunFileDialog(Dialog, false)) return false;
    // The old machine is asked about (and kept on Cancel) before anything loads.
    if (!MayDiscardMachine("machine_close_caption", "machine_close_prompt")) return false;
    return LoadMachine(Dialog.FileName);
}

bool TFileFeature::OpenMachineFile(const std::string& Name) {
    if (Context.Busy()) return false;
    return LoadMachine(StripQuotes(Name));
}

bool TFileFeature::OpenRecentFile(const std::string& Name) {
    if (Context.Busy()) return false;
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Name, Error)) {
        Recent->Forget(Name);
        Context.UserInterface.ShowMessage(Context.Text("machine_load_from_file_caption"),
                                          ReplacePlaceholder(Context.Text("recent_missing"), "#file#", Name),
                                          TMessageType::Error, mbOK, TModalResult::OK);
        return false;
    }
    // The open machine is asked about (and kept on Cancel) before anything loads.
    if (!MayDiscardMachine("machine_close_caption", "machine_close_prompt")) return false;
    return LoadMachine(Name);
}

TMachineFileLoad TFileFeature::ReadMachine(const std::string& Name, bool JffToo) {
    TMachineFileLoad Loaded = JffToo && IsJffName(Name) ? LoadJffMachine(Name)
                                                        : LoadMachineFile(Name, Seam.Library(), *FileReport);
    Context.UserInterface.EndProgress();
    return Loaded;
}

bool TFileFeature::LoadMachine(const std::string& Name) {
    // The loader reads into a new machine, and the machine on screen is
    // closed only once it succeeded: a file that cannot be read leaves the
    // current machine, its history and its unsaved mark as they were, and
    // the error box's redraws never meet a partly read machine.
    TMachineFileLoad Loaded = ReadMachine(Name, true);
    if (!Loaded.Machine) return false;
    ShowNewMachine(std::move(Loaded.Machine), Name);
    if (IsJffName(Name)) OpenJffChanges = ReadJffChanges;
    Recent->Remember(Name);
    Context.Document.TellLoaded(Name);
    return true;
}

// The machine on screen gives way to Replacement: a history of its own, the
// messages for it, and the view fitted to it.
void TFileFeature::ShowNewMachine(std::unique_ptr<TMachine> Replacement, const std::string& Name) {
    DropMachine();
    Seam.ForgetMarks();
    Context.Document.Machine = std::move(Replacement);
    Context.Document.FileName = Name;
    History.Reset();
    Seam.Shown();
    Seam.Fit(true);
}

void TFileFeature::PutRecoveredMachine(std::unique_ptr<TMachine> Restored, const std::string& Name) {
    ShowNewMachine(std::move(Restored), Name);
    // No save holds this machine: undoing back to where it came in still
    // leaves it unsaved.
    Context.Document.MarkRecovered();
    Context.Document.TellChanged();
}

void TFileFeature::ConfigureFileDialog(TFileDialog& Dialog, bool Save) const {
    Dialog.Title = Context.Text(Save ? "files_save_dialog_title" : "files_open_dialog_title");
    Dialog.DefaultExt = "mch";
    // Both kinds first when opening; saving writes the kind of the name's ending.
    Dialog.Filter = (Save ? std::string() : Context.Text("jff_filter_both_description") + "|*.mch;*.jff|") +
                    Context.Text("files_filter_machine_extension_description") + "|*.mch|" +
                    Context.Text("jff_filter_description") + "|*.jff|" +
                    Context.Text("files_filter_all_files_ext_description") + "|*.*";
}

std::string TFileFeature::StripQuotes(const std::string& Name) {
    std::string Result = Name;
    while (!Result.empty() && Result.front() == '"' && Result.back() == '"')
        Result = Result.size() < 2 ? std::string() : Result.substr(1, Result.size() - 2);
    return Result;
}
