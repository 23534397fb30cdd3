// The Tools menu's commands: comparing the open machine with a machine
// file, and replacing the open machine by its minimal machine.
#include "app/appcontrol.h"
#include "app/editing_feature.h"
#include "app/message_renderer.h"
#include "app/undo_commands.h"
#include "model/equivalence.h"
#include "model/machine.h"
#include "model/minimization.h"
#include "render/graphic_library.h"
#include "render/renderer.h"

namespace {

bool InAlphabet(const std::string& Sentence, const TSymbolSet& Alphabet) {
    for (unsigned char C : Sentence)
        if (!Alphabet.Contains(C)) return false;
    return true;
}

}  // namespace

bool TApplicationControl::RunGivenSentence(const std::string& Sentence, std::function<void()> OnFinished) {
    if (!Editable() || !Machine->IsComplete() || !InAlphabet(Sentence, Machine->Alphabet)) return false;
    Anim.Sentence = Sentence;
    // A test clears the selected state, and with it the first click of a new
    // transition.
    Edits->EndNewTransition();
    Anim.TestResult = Machine->TestSentence(Sentence) ? TSentenceResult::Accepted : TSentenceResult::Rejected;
    StartAnimationRun(std::move(OnFinished));
    return true;
}

void TApplicationControl::CompareWith(TFileDialog& Dialog, std::function<void()> OnAnimationFinished) {
    if (!Editable()) return;
    const std::string Caption = "tools_compare_caption";
    const std::string Incomplete = "machine_determine_sentence_error_incomplete";
    if (!Machine->IsComplete()) {
        ShowError(Caption, Incomplete);
        return;
    }
    ConfigureFileDialog(Dialog, false);
    Dialog.Title = GetText("tools_compare_dialog_title");
    if (!UserInterface->RunFileDialog(Dialog, false)) return;
    const std::string& Name = Dialog.FileName;
    const TMachineFileLoad Other =
        IsJffName(Name) ? LoadJffMachine(Name) : LoadMachineFile(Name, GraphicLibrary.get(), *FileReport);
    UserInterface->EndProgress();
    if (!Other.Machine) return;
    if (!Other.Machine->IsComplete()) {
        ShowError(Caption, Incomplete);
        return;
    }
    const TLanguageComparison Result = CompareLanguages(*Machine, *Other.Machine);
    if (Result.Equivalent) {
        UserInterface->ShowMessage(GetText(Caption), GetText("tools_compare_equivalent"), TMessageType::Information,
                                   mbOK);
        return;
    }
    const std::string Shown =
        Result.Counterexample.empty() ? GetText("tools_compare_empty_sentence") : "\"" + Result.Counterexample + "\"";
    const std::string Text = ReplacePlaceholder(
        GetText(Result.AcceptedByFirst ? "tools_compare_accepted_by_open" : "tools_compare_accepted_by_other"),
        "#sentence#", Shown);
    // A sentence with a symbol the open machine lacks cannot be run on it.
    if (!InAlphabet(Result.Counterexample, Machine->Alphabet)) {
        UserInterface->ShowMessage(GetText(Caption), Text, TMessageType::Information, mbOK);
        return;
    }
    const TModalResult Answer =
        UserInterface->ShowMessage(GetText(Caption), Text + "\n\n" + GetText("tools_compare_animate_prompt"),
                                   TMessageType::Confirmation, mbYes | mbNo, TModalResult::Yes);
    if (Answer == TModalResult::Yes) RunGivenSentence(Result.Counterexample, std::move(OnAnimationFinished));
}

void TApplicationControl::MinimiseMachine() {
    if (!Editable()) return;
    const std::string Caption = "tools_minimise_caption";
    if (!Machine->IsComplete()) {
        ShowError(Caption, "machine_determine_sentence_error_incomplete");
        return;
    }
    std::unique_ptr<TMachine> Minimal = MinimizeMachine(*Machine);
    const std::size_t Before = Machine->States.size(), After = Minimal->States.size();
    if (After >= Before) {
        UserInterface->ShowMessage(GetText(Caption), GetText("tools_minimise_minimal"), TMessageType::Information,
                                   mbOK);
        return;
    }
    Edits->ForgetSelection();
    Edits->History().Push(new TReplaceMachineCommand(*Machine, std::move(Minimal), "undo_minimise"));
    const std::string Text = ReplacePlaceholder(
        ReplacePlaceholder(GetText("tools_minimise_result"), "#before#", std::to_string(Before)), "#after#",
        std::to_string(After));
    UserInterface->ShowMessage(GetText(Caption), Text, TMessageType::Information, mbOK);
}
