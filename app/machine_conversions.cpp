#include "app/machine_conversions.h"

#include "app/tests_panel.h"  // MachineShape

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <future>
#include <optional>

#include "app/appcontrol.h"
#include "app/editing_feature.h"
#include "app/conversion_steps.h"
#include "app/message_renderer.h"
#include "app/tests_panel.h"  // MachineShape
#include "layout/machine_layout.h"
#include "model/machine.h"
#include "model/regular_expression.h"
#include "model/run_table.h"
#include "model/state_classes.h"
#include "model/state_names.h"
#include "render/graphic_library.h"

namespace {

// Longest expression shown: longer ones are not read by anybody.
constexpr std::size_t MaxShownExpression = 100000;
// States an expression's machine may have in the window.
constexpr std::size_t MaxExpressionStates = 100000;

// Runs Work on its own thread while the window shows how far it is (Done of
// Total). With Cancel, the indication has a Cancel button that sets it.
template <typename TResult>
TResult RunBeside(TUserInterface& Ui, const std::string& Caption, std::function<TResult()> Work,
                  const std::atomic<std::uint64_t>& Done, std::uint64_t Total, std::atomic<bool>* Cancel)
{
    auto Future = std::async(std::launch::async, std::move(Work));
    while (Future.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready) {
        if (!Cancel)
            Ui.ShowProgress(Caption, Done.load(), Total);
        else if (!Ui.ShowCancellableProgress(Caption, Done.load(), Total))
            Cancel->store(true);
    }
    Ui.EndProgress();
    return Future.get();
}

const char* UndoKeyOf(TSetOperation Operation)
{
    switch (Operation) {
    case TSetOperation::Union: return "undo_union";
    case TSetOperation::Intersection: return "undo_intersection";
    case TSetOperation::Difference: return "undo_difference";
    case TSetOperation::SymmetricDifference: return "undo_symmetric_difference";
    }
    return "undo_union";
}

TExpressionOptions OptionsOf(const TExpressionDialog& Dialog)
{
    TExpressionOptions Options;
    Options.PlusUnion = Dialog.Textbook;
    if (!Dialog.OnlyNamed) Options.Alphabet = Dialog.Alphabet;
    Options.MaxStates = MaxExpressionStates;
    return Options;
}

}  // namespace

bool TMachineConversions::UsableComplete(const std::string& CaptionKey)
{
    if (!Control.Editable()) return false;
    if (!Control.Machine->IsComplete()) {
        Control.ShowError(CaptionKey, "machine_determine_sentence_error_incomplete");
        return false;
    }
    return true;
}

bool TMachineConversions::LayOut(TMachine& Machine, const std::string& CaptionKey)
{
    TLayoutResult Result;
    if (Machine.States.size() <= QuietSize) {
        Result = LayOutMachine(Machine, TLayoutEngine::Automatic);
    } else {
        const TLayoutInput Input = LayoutInputOf(Machine);
        std::atomic<std::uint64_t> Done{0};
        Result = RunBeside<TLayoutResult>(
            *Control.UserInterface, Control.GetText("arrange_progress"),
            [&] { return ComputeLayout(Input, TLayoutEngine::Automatic, [&](int D, int) { return Done = D, true; }); },
            Done, 100, nullptr);
        if (Result.Layout) ApplyLayout(Machine, *Result.Layout);
    }
    if (Result.Outcome == TLayoutOutcome::Done) return true;
    Control.UserInterface->ShowMessage(Control.GetText(CaptionKey),
                                       Control.GetText("arrange_failed") + "\r\r" + Result.Problem,
                                       TMessageType::Error, mbOK);
    return false;
}

void TMachineConversions::ArrangeStates()
{
    if (!Control.Editable() || Control.Machine->States.empty()) return;
    const TLayoutInput Input = LayoutInputOf(*Control.Machine);
    std::atomic<std::uint64_t> Done{0};
    auto Work = [&] { return ComputeLayout(Input, TLayoutEngine::Automatic, [&](int D, int) { return Done = D, true; }); };
    const TLayoutResult Result =
        Input.StateCount <= static_cast<int>(QuietSize)
            ? Work()
            : RunBeside<TLayoutResult>(*Control.UserInterface, Control.GetText("arrange_progress"), Work, Done, 100,
                                       nullptr);
    if (!Result.Layout) {
        Control.UserInterface->ShowMessage(Control.GetText("arrange_caption"),
                                           Control.GetText("arrange_failed") + "\r\r" + Result.Problem,
                                           TMessageType::Error, mbOK);
        return;
    }
    Control.Editing().ForgetSelection();
    Control.Editing().History().Push(new TArrangeCommand(*Control.Machine, *Result.Layout));
    Control.RequestRedraw();
}

void TMachineConversions::ReplaceOpenMachine(const TDfa& Result, const char* UndoKey, const std::string& CaptionKey)
{
    std::unique_ptr<TMachine> Made = MachineOfDfa(Result, Control.GraphicLibrary.get());
    LayOut(*Made, CaptionKey);  // a failed layout leaves the grid MachineOfDfa placed
    Control.Editing().ForgetSelection();
    Control.Editing().History().Push(new TReplaceWithAlphabetCommand(*Control.Machine, std::move(Made), UndoKey));
    Control.RequestRedraw();
}

void TMachineConversions::Complement()
{
    const std::string Caption = "tools_complement_caption";
    if (!UsableComplete(Caption)) return;
    ReplaceOpenMachine(ComplementMachine(*Control.Machine), "undo_complement", Caption);
}

void TMachineConversions::CombineWith(TFileDialog& Dialog, TSetOperation Operation)
{
    const std::string Caption = "tools_combine_caption";
    if (!UsableComplete(Caption)) return;
    Dialog.Title = Control.GetText("tools_combine_dialog_title");
    Dialog.DefaultExt = "mch";
    Dialog.Filter = Control.GetText("files_filter_machine_extension_description") + "|*.mch|" +
                    Control.GetText("files_filter_all_files_ext_description") + "|*.*";
    if (!Control.UserInterface->RunFileDialog(Dialog, false)) return;
    const TMachineFileLoad Other = LoadMachineFile(Dialog.FileName, Control.GraphicLibrary.get(), *Control.FileReport);
    Control.UserInterface->EndProgress();
    if (!Other.Machine) return;
    if (!Other.Machine->IsComplete()) {
        Control.ShowError(Caption, "machine_determine_sentence_error_incomplete");
        return;
    }
    ReplaceOpenMachine(CombineMachines(*Control.Machine, *Other.Machine, Operation), UndoKeyOf(Operation), Caption);
}

void TMachineConversions::ShowExpression()
{
    const std::string Caption = "tools_expression_caption";
    if (!UsableComplete(Caption)) return;
    const TDfa Minimal = MinimiseDfa(DfaOfRunTable(TRunTable(*Control.Machine, false)));
    TWriteOptions Options;
    Options.MaxLength = MaxShownExpression;
    const std::optional<std::string> Standard = ExpressionOfDfa(Minimal, Options);
    Options.PlusUnion = true;
    const std::optional<std::string> Textbook = ExpressionOfDfa(Minimal, Options);
    if (!Standard || !Textbook) {
        Control.UserInterface->ShowMessage(
            Control.GetText(Caption),
            ReplacePlaceholder(Control.GetText("tools_expression_too_long"), "#max#", std::to_string(MaxShownExpression)),
            TMessageType::Error, mbOK);
        return;
    }
    TExpressionBox Box;
    Box.Caption = Control.GetText(Caption);
    Box.Expression = *Standard;
    Box.TextbookExpression = *Textbook;
    Box.TextbookLabel = Control.GetText("tools_expression_textbook");
    Box.CopyText = Control.GetText("tools_expression_copy");
    Control.UserInterface->ShowExpressionBox(Box);
}

bool TMachineConversions::MachineFromExpression()
{
    if (Control.Anim.Running) return false;
    const std::string Caption = "tools_from_expression_caption";
    auto Message = [this](const TExpressionError& Error) {
        std::string Reason = ReplacePlaceholder(Control.GetText(Error.What), "#max#", std::to_string(Error.Limit));
        if (Error.Position == TExpressionError::NoPosition) return Reason;
        return ReplacePlaceholder(
            ReplacePlaceholder(Control.GetText("tools_from_expression_at"), "#position#",
                               std::to_string(Error.Position + 1)),
            "#reason#", Reason);
    };
    TExpressionDialog Dialog;
    Dialog.Caption = Control.GetText(Caption);
    Dialog.ExpressionLabel = Control.GetText("tools_from_expression_label");
    Dialog.TextbookLabel = Control.GetText("tools_expression_textbook");
    Dialog.AlphabetLabel = Control.GetText("tools_from_expression_alphabet");
    Dialog.OnlyNamedLabel = Control.GetText("tools_from_expression_only_named");
    if (Control.Machine) Dialog.Alphabet = Control.Machine->Alphabet.ToText();
    Dialog.Check = [&](const TExpressionDialog& Answers) -> std::string {
        if (!Answers.OnlyNamed && Answers.Alphabet.empty()) return Control.GetText("tools_from_expression_no_alphabet");
        const std::optional<TExpressionError> Error = CheckExpression(Answers.Expression, OptionsOf(Answers));
        return Error ? Message(*Error) : std::string();
    };
    if (!Control.UserInterface->RunExpressionDialog(Dialog)) return false;

    TExpressionOptions Options = OptionsOf(Dialog);
    std::atomic<bool> Cancel{false};
    std::atomic<std::uint64_t> Done{0};
    Options.Cancel = &Cancel;
    Options.Progress = [&](std::size_t States) { Done = States; };
    const std::string Expression = Dialog.Expression;
    TExpressionResult Built = RunBeside<TExpressionResult>(
        *Control.UserInterface, Control.GetText("tools_from_expression_progress"),
        [&] { return DfaOfExpression(Expression, Options); }, Done, 4 * MaxExpressionStates + 1000, &Cancel);
    if (const auto* Error = std::get_if<TExpressionError>(&Built)) {
        if (!Cancel.load())
            Control.UserInterface->ShowMessage(Control.GetText(Caption), Message(*Error), TMessageType::Error, mbOK);
        return false;
    }
    std::unique_ptr<TMachine> Made = MachineOfDfa(std::get<TDfa>(Built), Control.GraphicLibrary.get());
    LayOut(*Made, Caption);
    // The open machine goes as with New: the question, then the offer to save.
    if (Control.Machine) {
        if (Control.AskYesNo("newmachine_query_caption", "newmachine_query_question", TModalResult::Yes) !=
            TModalResult::Yes)
            return false;
        if (!Control.CloseMachine(false)) return false;
    }
    Control.FileName.clear();
    Control.ForgetMachineMarks();
    Control.Machine = std::move(Made);
    Control.Editing().History().Reset();
    Control.NoMachineMessage->SetVisible(false);
    Control.UpdateIncompleteMessage();
    Control.FitMachine();
    Control.RequestRedraw();
    return true;
}

void TMachineConversions::ShowEquivalentStates()
{
    const std::string Caption = "view_equivalent_caption";
    if (!UsableComplete(Caption)) return;
    TMachine& Machine = *Control.Machine;
    const TRunTable Table(Machine, false);
    const std::vector<int> Classes = StateClasses(Table);
    // The machine's states by class, in list order; the sinks are not shown.
    std::map<int, std::vector<int>> Members;
    for (int S = 0; S < Table.MachineStateCount(); ++S) Members[Classes[S]].push_back(S);
    std::string Text;
    // Each class of two or more states gets the next fill on the drawing.
    std::vector<int> Fills(Machine.States.size(), -1);
    int Slot = 0;
    for (const auto& [Class, States] : Members) {
        if (States.size() < 2) continue;
        for (int S : States) Fills[static_cast<std::size_t>(S)] = Slot;
        ++Slot;
        std::string Line;
        for (int S : States) Line += (Line.empty() ? "" : " ≡ ") + StateNumberName(S);
        Text += "\r" + Line;
    }
    Control.Display.StateClassFills = std::move(Fills);
    Control.Display.ClassShape = MachineShape(Machine);
    Control.RequestRedraw();
    Text = Text.empty() ? Control.GetText("view_equivalent_none")
                        : Control.GetText("view_equivalent_classes") + "\r" + Text;
    const int A = Machine.IndexOfState(Control.Editing().Selection().Previous), B = Machine.IndexOfState(Control.Editing().Selection().State);
    std::string Pair;
    if (A >= 0 && B >= 0 && A != B) {
        const std::optional<std::string> Telling = TellingSentence(Table, A, B);
        Pair = Telling ? ReplacePlaceholder(Control.GetText("view_equivalent_apart"), "#sentence#",
                                            Telling->empty() ? Control.GetText("tools_compare_empty_sentence")
                                                             : "\"" + *Telling + "\"")
                       : Control.GetText("view_equivalent_same");
        Pair = ReplacePlaceholder(ReplacePlaceholder(Pair, "#a#", StateNumberName(A)), "#b#", StateNumberName(B));
    } else {
        Pair = Control.GetText("view_equivalent_choose");
    }
    Control.UserInterface->ShowMessage(Control.GetText(Caption), Text + "\r\r" + Pair, TMessageType::Information,
                                       mbOK);
}
