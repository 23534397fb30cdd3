// The Tools menu's commands: comparing the open machine with a machine
// file, and replacing the open machine by its minimal machine.
#include "app/tools_feature.h"

#include "app/document.h"
#include "app/editing_feature.h"
#include "app/file_feature.h"
#include "app/undo_commands.h"
#include "app/user_interface.h"
#include "model/equivalence.h"
#include "model/machine.h"
#include "model/minimization.h"
#include "render/graphic_library.h"

namespace {

// True for the empty sentence, which can be run on any alphabet. The unsigned type keeps bytes
// above 127 from turning into negative symbols.
bool InAlphabet(const std::string& Sentence, const TSymbolSet& Alphabet) {
    for (unsigned char C : Sentence)
        if (!Alphabet.Contains(C)) return false;
    return true;
}

}  // namespace

// Compares the languages of the open machine and one from a file, and offers to animate a sentence
// on which they differ. OnAnimationFinished is handed on only when the user agrees to the
// animation; every other way out drops it uncalled.
void TToolsFeature::CompareWith(TFileDialog& Dialog, std::function<void()> OnAnimationFinished) {
    if (!Context.Editable()) return;
    const std::string Caption = "tools_compare_caption";
    const std::string Incomplete = "machine_determine_sentence_error_incomplete";
    const TMachine& Machine = *Context.Document.Machine;
    // Checked before the file dialog opens, so nobody picks a file for a comparison that cannot be
    // made.
    if (!Machine.IsComplete()) {
        Context.ShowError(Caption, Incomplete);
        return;
    }
    Files.ConfigureFileDialog(Dialog, false);
    Dialog.Title = Context.Text("tools_compare_dialog_title");
    if (!Context.UserInterface.RunFileDialog(Dialog, false)) return;
    const std::string& Name = Dialog.FileName;
    const TMachineFileLoad Other = Files.ReadMachine(Name, true);
    if (!Other.Machine) return;
    if (!Other.Machine->IsComplete()) {
        Context.ShowError(Caption, Incomplete);
        return;
    }
    // The open machine goes first, so AcceptedByFirst below speaks of the open machine.
    const TLanguageComparison Result = CompareLanguages(Machine, *Other.Machine);
    if (Result.Equivalent) {
        Context.UserInterface.ShowMessage(Context.Text(Caption), Context.Text("tools_compare_equivalent"),
                                          TMessageType::Information, mbOK);
        return;
    }
    // An empty counterexample is a valid one: the machines differ on the empty sentence, which is
    // named in words because empty quotes would tell the reader little.
    const std::string Shown = Result.Counterexample.empty() ? Context.Text("tools_compare_empty_sentence")
                                                            : "\"" + Result.Counterexample + "\"";
    const std::string Text = ReplacePlaceholder(
        Context.Text(Result.AcceptedByFirst ? "tools_compare_accepted_by_open" : "tools_compare_accepted_by_other"),
        "#sentence#", Shown);
    // A sentence with a symbol the open machine lacks cannot be run on it.
    if (!InAlphabet(Result.Counterexample, Machine.Alphabet)) {
        Context.UserInterface.ShowMessage(Context.Text(Caption), Text, TMessageType::Information, mbOK);
        return;
    }
    const TModalResult Answer = Context.UserInterface.ShowMessage(
        Context.Text(Caption), Text + "\n\n" + Context.Text("tools_compare_animate_prompt"), TMessageType::Confirmation,
        mbYes | mbNo, TModalResult::Yes);
    // Runs on the open machine, whichever of the two accepts the sentence.
    if (Answer == TModalResult::Yes) Seam.Animate(Result.Counterexample, std::move(OnAnimationFinished));
}

// Replaces the open machine by its minimal one as a single undo step, and only if that saves
// states.
void TToolsFeature::MinimiseMachine() {
    if (!Context.Editable()) return;
    const std::string Caption = "tools_minimise_caption";
    TMachine& Machine = *Context.Document.Machine;
    if (!Machine.IsComplete()) {
        Context.ShowError(Caption, "machine_determine_sentence_error_incomplete");
        return;
    }
    // Built as a separate machine, so the open one is untouched until the push below.
    std::unique_ptr<TMachine> Minimal = MinimizeMachine(Machine);
    // Both counts are taken now because Minimal is moved into the command before the message is
    // put together.
    const std::size_t Before = Machine.States.size(), After = Minimal->States.size();
    // With 5 states before and 5 after, the command only says that the machine is minimal and
    // leaves selection and history alone; with 7 before and 5 after it goes on to replace it.
    if (After >= Before) {
        Context.UserInterface.ShowMessage(Context.Text(Caption), Context.Text("tools_minimise_minimal"),
                                          TMessageType::Information, mbOK);
        return;
    }
    // Must precede the push, since the selection refers to states of the machine being replaced.
    Editing.ForgetSelection();
    Editing.History().Push(new TReplaceMachineCommand(Machine, std::move(Minimal), "undo_minimise"));
    const std::string Text = ReplacePlaceholder(
        ReplacePlaceholder(Context.Text("tools_minimise_result"), "#before#", std::to_string(Before)), "#after#",
        std::to_string(After));
    Context.UserInterface.ShowMessage(Context.Text(Caption), Text, TMessageType::Information, mbOK);
}
