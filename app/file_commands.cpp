// Creating, closing, saving and opening machines, with the questions that
// protect an open machine and the two overlays that say whether a machine is
// open and complete. The file format itself is the model's.
#include <filesystem>
#include <system_error>

#include "app/appcontrol.h"
#include "app/editing_feature.h"
#include "app/message_renderer.h"
#include "app/recent_files.h"
#include "model/machine.h"
#include "render/graphic_library.h"
#include "render/renderer.h"

bool TApplicationControl::NewMachine(const TSymbolSet& Alphabet) {
    if (Anim.Running) return false;
    if (Alphabet.IsEmpty()) {
        ShowError("newmachine_error_caption", "newmachine_error_message");
        return false;
    }
    if (Machine) {
        if (AskYesNo("newmachine_query_caption", "newmachine_query_question", TModalResult::Yes) !=
            TModalResult::Yes)
            return false;
        if (!CloseMachine(false)) return false;
    }
    FileName.clear();
    ForgetMachineMarks();
    Machine = std::make_unique<TMachine>(Alphabet, GraphicLibrary.get());
    Edits->History().Reset();
    NoMachineMessage->SetVisible(false);
    // A machine without states is never complete.
    IncompleteMessage->SetVisible(true);
    RequestRedraw();
    return true;
}

bool TApplicationControl::MayDiscardMachine(const std::string& CaptionKey, const std::string& PromptKey) {
    // Zooming, a test or a save just made leave nothing to lose.
    if (!Machine || !Doc.IsModified()) return true;
    const TModalResult Answer = UserInterface->ShowMessage(GetText(CaptionKey), GetText(PromptKey),
                                                           TMessageType::Confirmation, mbYes | mbNo | mbCancel);
    if (Answer == TModalResult::Cancel) return false;
    if (Answer == TModalResult::Yes) {
        TFileDialog Dialog;
        return SaveMachine(Dialog);
    }
    return true;
}

bool TApplicationControl::CloseMachine(bool Silent) {
    if (Anim.Running) return false;
    if (!Machine) return true;
    if (!Silent && !MayDiscardMachine("machine_close_caption", "machine_close_prompt")) return false;
    DropMachine();
    if (OnMachineClosed) OnMachineClosed();
    return true;
}

void TApplicationControl::DropMachine() {
    FreeMachine();
    NoMachineMessage->SetVisible(true);
    IncompleteMessage->SetVisible(false);
    FileName.clear();
    // The last run's trace told of the machine that is gone.
    Feedback.HasTrace = false;
    Feedback.Trace = {};
    Feedback.TraceSentence.clear();
}

void TApplicationControl::FreeMachine() {
    // A stopped animation may still have one step queued for the machine.
    if (Machine) Renderer->RemoveJobs(&Animation);
    ForgetMachineMarks();
    Machine.reset();
    Edits->History().Reset();
}

bool TApplicationControl::SaveMachine(TFileDialog& Dialog) {
    if (Anim.Running || !Machine) return false;
    if (FileName.empty()) return SaveMachineAs(Dialog);
    if (IsJffName(FileName)) {
        const TModalResult Keep = AskKeepJffForm();
        if (Keep == TModalResult::Cancel) return false;
        if (Keep == TModalResult::No) {
            Dialog.FileName = std::filesystem::path(FileName).replace_extension(".mch").string();
            return SaveMachineAs(Dialog);
        }
    }
    if (!SaveMachineTo(FileName)) return false;
    Doc.MarkSaved();
    return true;
}

bool TApplicationControl::SaveMachineAs(TFileDialog& Dialog) {
    if (Anim.Running || !Machine) return false;
    ConfigureFileDialog(Dialog, true);
    std::string Name;
    // No to replacing a file goes back to the dialog for another name.
    for (;;) {
        if (!UserInterface->RunFileDialog(Dialog, true)) return false;
        Name = Dialog.FileName;
        std::error_code Error;
        if (!std::filesystem::exists(Name, Error) ||
            AskYesNo("files_save_dialog_title", "files_replace_file_prompt") == TModalResult::Yes)
            break;
    }
    if (!SaveMachineTo(Name)) return false;
    FileName = Name;
    Doc.MarkSaved();
    Recent->Remember(Name);
    return true;
}

bool TApplicationControl::OpenMachine(TFileDialog& Dialog) {
    if (Anim.Running) return false;
    ConfigureFileDialog(Dialog, false);
    if (!UserInterface->RunFileDialog(Dialog, false)) return false;
    // The old machine is asked about (and kept on Cancel) before anything loads.
    if (!MayDiscardMachine("machine_close_caption", "machine_close_prompt")) return false;
    return LoadMachine(Dialog.FileName);
}

bool TApplicationControl::OpenMachineFile(const std::string& Name) {
    if (Anim.Running) return false;
    return LoadMachine(StripQuotes(Name));
}

bool TApplicationControl::LoadMachine(const std::string& Name) {
    // The loader reads into a new machine, and the machine on screen is
    // closed only once it succeeded: a file that cannot be read leaves the
    // current machine, its history and its unsaved mark as they were, and
    // the error box's redraws never meet a partly read machine.
    TMachineFileLoad Loaded =
        IsJffName(Name) ? LoadJffMachine(Name) : LoadMachineFile(Name, GraphicLibrary.get(), *FileReport);
    UserInterface->EndProgress();
    if (!Loaded.Machine) return false;
    ShowNewMachine(std::move(Loaded.Machine), Name);
    Recent->Remember(Name);
    if (OnMachineLoaded) OnMachineLoaded(Name);
    return true;
}

// The machine on screen gives way to Replacement: a history of its own, the
// messages for it, and the view fitted to it.
void TApplicationControl::ShowNewMachine(std::unique_ptr<TMachine> Replacement, const std::string& Name) {
    DropMachine();
    ForgetMachineMarks();
    Machine = std::move(Replacement);
    FileName = Name;
    Edits->History().Reset();
    NoMachineMessage->SetVisible(false);
    UpdateIncompleteMessage();
    Zoom.store(1.0);
    OffsetX.store(0);
    OffsetY.store(0);
    FitMachine(1.0);
}

void TApplicationControl::ConfigureFileDialog(TFileDialog& Dialog, bool Save) const {
    Dialog.Title = GetText(Save ? "files_save_dialog_title" : "files_open_dialog_title");
    Dialog.DefaultExt = "mch";
    // Both kinds first when opening; saving writes the kind of the name's ending.
    Dialog.Filter = (Save ? std::string() : GetText("jff_filter_both_description") + "|*.mch;*.jff|") +
                    GetText("files_filter_machine_extension_description") + "|*.mch|" +
                    GetText("jff_filter_description") + "|*.jff|" +
                    GetText("files_filter_all_files_ext_description") + "|*.*";
}

std::string TApplicationControl::StripQuotes(const std::string& Name) {
    std::string Result = Name;
    while (!Result.empty() && Result.front() == '"' && Result.back() == '"')
        Result = Result.size() < 2 ? std::string() : Result.substr(1, Result.size() - 2);
    return Result;
}
