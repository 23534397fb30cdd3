/*
 * Turns the open machine into another one or lays it out, opens a machine built from an
 * expression, and reports which states are equivalent. Commands check that the machine can be
 * used, compute a TDfa or a layout, and change the open machine through a single push to the
 * editing history, so each change is one undo step. Layouts and expression constructions run on
 * worker threads while the calling thread polls them and drives the progress indication. Worker
 * and window share only atomics for progress and cancelling, besides the input that the worker
 * reads.
 */
#include "app/tools_feature.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <future>
#include <optional>

#include "app/document.h"
#include "app/editing_feature.h"
#include "app/file_feature.h"
#include "app/conversion_steps.h"
#include "app/user_interface.h"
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
    // The launch policy forces a real thread; a deferred task would never become ready and the
    // loop below would spin for good.
    auto Future = std::async(std::launch::async, std::move(Work));
    // The wait comes before the first indication, so work finished within 40 ms shows none.
    while (Future.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready) {
        // Setting Cancel does not leave the loop: the result is still awaited, so Work has to
        // watch the flag itself to end early. By the time this function returns Work has ended,
        // which is why callers may let it refer to their locals.
        if (!Cancel)
            Ui.ShowProgress(Caption, Done.load(), Total);
        else if (!Ui.ShowCancellableProgress(Caption, Done.load(), Total))
            Cancel->store(true);
    }
    Ui.EndProgress();
    // get() also rethrows an exception of the worker, here on the calling thread and after the
    // indication has gone.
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
    // Reached only by a value outside the four cases; it keeps the returned key from ever being
    // null.
    return "undo_union";
}

TExpressionOptions OptionsOf(const TExpressionDialog& Dialog)
{
    TExpressionOptions Options;
    Options.PlusUnion = Dialog.Textbook;
    // With OnlyNamed set the alphabet stays at its default, and whatever the dialog's alphabet
    // field holds is ignored.
    if (!Dialog.OnlyNamed) Options.Alphabet = Dialog.Alphabet;
    Options.MaxStates = MaxExpressionStates;
    return Options;
}

}  // namespace

TToolsFeature::TToolsFeature(TFeatureContext Context, TEditingFeature& Editing, TFileFeature& Files, TToolsSeam Seam)
    : Context(std::move(Context)), Editing(Editing), Files(Files), Seam(std::move(Seam))
{
}

// The common gate of the commands that need a complete machine. An incomplete one is reported here
// under the caller's caption, so callers just return on false. Editable() has to come first: the
// machine is dereferenced right after it without a null check.
bool TToolsFeature::UsableComplete(const std::string& CaptionKey)
{
    if (!Context.Editable()) return false;
    if (!Context.Document.Machine->IsComplete()) {
        Context.ShowError(CaptionKey, "machine_determine_sentence_error_incomplete");
        return false;
    }
    return true;
}

// Computes a layout on a worker and returns it, or nullopt when the user cancelled. A failed
// layout is not nullopt: it comes back as a result whose Outcome and Problem the caller has to
// look at.
std::optional<TLayoutResult> TToolsFeature::LayOutBeside(TLayoutInput Input)
{
    // The worker owns what it reads: after Cancel it runs on alone.
    struct TWork {
        TLayoutInput Input;
        std::atomic<int> Done{0};
        std::atomic<bool> Cancel{false};
    };
    // Shared by this function and the worker's lambda, so the input and both atomics live until
    // the later of the two is done with them.
    auto Work = std::make_shared<TWork>();
    Work->Input = std::move(Input);
    // Drops the workers cancelled earlier that have ended since. The zero wait only polls, so
    // those still running stay in the list and hold nothing up.
    std::erase_if(Abandoned, [](const std::future<TLayoutResult>& Worker) {
        return Worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    auto Worker = std::async(std::launch::async, [Work] {
        // The callback runs on the worker: it stores the progress for the window's thread to read
        // and answers false once Cancel is set. Its reference into Work holds because the
        // enclosing lambda keeps its own shared pointer during the call.
        return ComputeLayout(Work->Input, TLayoutEngine::Automatic, [&Shared = *Work](int Done, int) {
            Shared.Done = Done;
            return !Shared.Cancel.load();
        });
    });
    // A quick layout shows nothing.
    if (Worker.wait_for(QuietLayoutTime) == std::future_status::ready) return Worker.get();
    const std::string Caption = Context.Text("arrange_progress");
    while (Worker.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready)
        if (!Context.UserInterface.ShowCancellableProgress(Caption, static_cast<std::uint64_t>(Work->Done.load()), 100)) {
            // Graphviz cannot be stopped midway: its result is dropped when it comes.
            Work->Cancel = true;
            // The destructor of a future from std::async waits for its thread. Letting Worker go
            // out of scope here would freeze the window until the layout ended, so the future is
            // parked in the member list instead.
            Abandoned.push_back(std::move(Worker));
            Context.UserInterface.EndProgress();
            return std::nullopt;
        }
    Context.UserInterface.EndProgress();
    return Worker.get();
}

// Lays out a machine in place, without a history step, so it suits machines that are not yet the
// open one. False means cancelled or not fully done; both callers here ignore it and go on with
// the places the states have.
bool TToolsFeature::LayOut(TMachine& Machine, const std::string& CaptionKey)
{
    const std::optional<TLayoutResult> Result = LayOutBeside(LayoutInputOf(Machine));
    if (!Result) return false;  // cancelled: the states keep their places
    // A result may carry a layout although its outcome is not Done. Such a layout is applied first
    // and the problem is reported afterwards.
    if (Result->Layout) ApplyLayout(Machine, *Result->Layout);
    if (Result->Outcome == TLayoutOutcome::Done) return true;
    Context.UserInterface.ShowMessage(
        Context.Text(CaptionKey), Context.Text("arrange_failed") + "\r\r" + Result->Problem, TMessageType::Error, mbOK);
    return false;
}

void TToolsFeature::ArrangeStates()
{
    // An empty machine has nothing to arrange, and leaving here keeps an empty step out of the
    // history.
    if (!Context.Editable() || Context.Document.Machine->States.empty()) return;
    const std::optional<TLayoutResult> Result = LayOutBeside(LayoutInputOf(*Context.Document.Machine));
    if (!Result) return;
    // Nothing has been changed up to here, so a failure leaves machine, selection and history as
    // they were.
    if (!Result->Layout) {
        Context.UserInterface.ShowMessage(Context.Text("arrange_caption"),
                                          Context.Text("arrange_failed") + "\r\r" + Result->Problem,
                                          TMessageType::Error, mbOK);
        return;
    }
    Editing.ForgetSelection();
    // The new places go in through a command rather than ApplyLayout, which would move the states
    // of the open machine without a step to undo.
    Editing.History().Push(new TArrangeCommand(*Context.Document.Machine, *Result->Layout));
    Seam.Redraw();
}

// The last stage of Complement and CombineWith: makes a drawable machine of the DFA, lays it out
// while the old one is still open, then swaps it in as one step named by UndoKey. Cancelling the
// layout does not cancel the replacement.
void TToolsFeature::ReplaceOpenMachine(const TDfa& Result, const char* UndoKey, const std::string& CaptionKey)
{
    std::unique_ptr<TMachine> Made = MachineOfDfa(Result, Seam.Library());
    LayOut(*Made, CaptionKey);  // a failed layout leaves the grid MachineOfDfa placed
    // The selection refers to states of the machine about to be replaced, so it is dropped before
    // the push.
    Editing.ForgetSelection();
    Editing.History().Push(new TReplaceWithAlphabetCommand(*Context.Document.Machine, std::move(Made), UndoKey));
    // A new machine in place of the old: all of it in view.
    if (Seam.Fit) Seam.Fit();
    Seam.Redraw();
}

void TToolsFeature::Complement()
{
    const std::string Caption = "tools_complement_caption";
    if (!UsableComplete(Caption)) return;
    ReplaceOpenMachine(ComplementMachine(*Context.Document.Machine), "undo_complement", Caption);
}

void TToolsFeature::CombineWith(TFileDialog& Dialog, TSetOperation Operation)
{
    const std::string Caption = "tools_combine_caption";
    if (!UsableComplete(Caption)) return;
    Dialog.Title = Context.Text("tools_combine_dialog_title");
    Dialog.DefaultExt = "mch";
    Dialog.Filter = Context.Text("files_filter_machine_extension_description") + "|*.mch|" +
                    Context.Text("files_filter_all_files_ext_description") + "|*.*";
    if (!Context.UserInterface.RunFileDialog(Dialog, false)) return;
    // The other machine is only read: it lives in this local result until the command ends and
    // never becomes the open document.
    const TMachineFileLoad Other = Files.ReadMachine(Dialog.FileName, false);
    if (!Other.Machine) return;
    if (!Other.Machine->IsComplete()) {
        Context.ShowError(Caption, "machine_determine_sentence_error_incomplete");
        return;
    }
    // The open machine is the first operand. This matters for Difference, the one operation of the
    // four whose language changes when the operands are swapped.
    ReplaceOpenMachine(CombineMachines(*Context.Document.Machine, *Other.Machine, Operation), UndoKeyOf(Operation),
                       Caption);
}

void TToolsFeature::ShowExpression()
{
    const std::string Caption = "tools_expression_caption";
    if (!UsableComplete(Caption)) return;
    // Both spellings are written from this one minimal DFA, so the box can switch between them
    // without changing the language.
    const TDfa Minimal = MinimiseDfa(DfaOfRunTable(TRunTable(*Context.Document.Machine, false)));
    TWriteOptions Options;
    Options.MaxLength = MaxShownExpression;
    const std::optional<std::string> Standard = ExpressionOfDfa(Minimal, Options);
    // Options is reused, so the length limit holds for the textbook spelling too. If either
    // spelling is missing, neither is shown.
    Options.PlusUnion = true;
    const std::optional<std::string> Textbook = ExpressionOfDfa(Minimal, Options);
    if (!Standard || !Textbook) {
        Context.UserInterface.ShowMessage(
            Context.Text(Caption),
            ReplacePlaceholder(Context.Text("tools_expression_too_long"), "#max#", std::to_string(MaxShownExpression)),
            TMessageType::Error, mbOK);
        return;
    }
    TExpressionBox Box;
    Box.Caption = Context.Text(Caption);
    Box.Expression = *Standard;
    Box.TextbookExpression = *Textbook;
    Box.TextbookLabel = Context.Text("tools_expression_textbook");
    Box.CopyText = Context.Text("tools_expression_copy");
    Context.UserInterface.ShowExpressionBox(Box);
}

bool TToolsFeature::MachineFromExpression()
{
    if (Context.Busy()) return false;
    const std::string Caption = "tools_from_expression_caption";
    // Words an error for the user. Positions count from 0 and are shown from 1, so Position 4
    // reads as 5; an error without a position gives the bare reason.
    auto Message = [this](const TExpressionError& Error) {
        std::string Reason = ReplacePlaceholder(Context.Text(Error.What), "#max#", std::to_string(Error.Limit));
        if (Error.Position == TExpressionError::NoPosition) return Reason;
        return ReplacePlaceholder(
            ReplacePlaceholder(Context.Text("tools_from_expression_at"), "#position#",
                               std::to_string(Error.Position + 1)),
            "#reason#", Reason);
    };
    TExpressionDialog Dialog;
    Dialog.Caption = Context.Text(Caption);
    Dialog.ExpressionLabel = Context.Text("tools_from_expression_label");
    Dialog.TextbookLabel = Context.Text("tools_expression_textbook");
    Dialog.AlphabetLabel = Context.Text("tools_from_expression_alphabet");
    Dialog.OnlyNamedLabel = Context.Text("tools_from_expression_only_named");
    if (Context.Document.Machine) Dialog.Alphabet = Context.Document.Machine->Alphabet.ToText();
    // OK builds the machine while the dialog stays up: a refusal, of the
    // expression or of the construction (too many states), is shown in it
    // with the expression as typed and the caret where the refusal points.
    std::optional<TDfa> Made;
    // The caret position stays counted from 0, unlike the one in the message; -1 stands for no
    // position.
    const auto PointAt = [](TExpressionDialog& Answers, const TExpressionError& Error) {
        Answers.ProblemAt = Error.Position == TExpressionError::NoPosition ? -1 : static_cast<int>(Error.Position);
    };
    // Returns the text of the refusal, or an empty string to accept. Cheap checks come first, and
    // the construction starts only for an expression that passed them.
    Dialog.Check = [&](TExpressionDialog& Answers) -> std::string {
        Answers.ProblemAt = -1;
        if (!Answers.OnlyNamed && Answers.Alphabet.empty()) return Context.Text("tools_from_expression_no_alphabet");
        TExpressionOptions Options = OptionsOf(Answers);
        if (const std::optional<TExpressionError> Error = CheckExpression(Answers.Expression, Options)) {
            PointAt(Answers, *Error);
            return Message(*Error);
        }
        std::atomic<bool> Cancel{false};
        std::atomic<std::uint64_t> Done{0};
        Options.Cancel = &Cancel;
        Options.Progress = [&](std::size_t States) { Done = States; };
        const std::string Expression = Answers.Expression;
        // The lambda may refer to Expression and Options, and Options to Cancel and Done, because
        // RunBeside returns only after the worker has ended.
        TExpressionResult Built = RunBeside<TExpressionResult>(
            Context.UserInterface, Context.Text("tools_from_expression_progress"),
            [&] { return DfaOfExpression(Expression, Options); }, Done, 4 * MaxExpressionStates + 1000, &Cancel);
        if (const auto* Error = std::get_if<TExpressionError>(&Built)) {
            // A stopped construction comes back as an error too, so the flag is asked first;
            // otherwise the stop would be shown as a fault of the expression.
            if (Cancel.load()) return Context.Text("tools_from_expression_stopped");
            PointAt(Answers, *Error);
            return Message(*Error);
        }
        Made = std::move(std::get<TDfa>(Built));
        return {};
    };
    // Made is filled only by an accepted check, so a dialog that closed without one opens nothing.
    if (!Context.UserInterface.RunExpressionDialog(Dialog) || !Made) return false;

    // The new machine is built and laid out before the open one is touched. Refusing to discard
    // the open machine therefore loses only the new one.
    std::unique_ptr<TMachine> Machine = MachineOfDfa(*Made, Seam.Library());
    LayOut(*Machine, Caption);
    // One question at most about the open machine: whether to save it, and
    // only when it holds unsaved work.
    if (!Files.MayDiscardMachine("machine_close_caption", "machine_close_prompt") || !Files.CloseMachine(true))
        return false;
    if (!Files.OpenUntitled(std::move(Machine))) return false;
    // Built here and saved nowhere: closing or quitting asks to save it.
    Context.Document.MarkUnsaved();
    return true;
}

// Lists the classes of two or more states as text and colours them on the drawing. Without a
// complete machine it returns nullopt and shows no message; a machine without such classes still
// gets a text.
std::optional<std::string> TToolsFeature::EquivalentClasses()
{
    if (!Context.Document.Machine || !Context.Document.Machine->IsComplete()) return std::nullopt;
    TMachine& Machine = *Context.Document.Machine;
    const TRunTable Table(Machine, false);
    const std::vector<int> Classes = StateClasses(Table);
    // The machine's states by class, in list order; the sinks are not shown.
    std::map<int, std::vector<int>> Members;
    for (int S = 0; S < Table.MachineStateCount(); ++S) Members[Classes[S]].push_back(S);
    // For classes 0, 1, 1, 2, 2 of five states, class 0 has one member and takes no slot, so the
    // fills become -1, 0, 0, 1, 1 and the text gets two lines.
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
    // Passed on even when every entry is -1, so fills from an earlier call do not stay.
    Seam.ShowClasses(std::move(Fills));
    Seam.Redraw();
    return Text.empty() ? Context.Text("view_equivalent_none") : Context.Text("view_equivalent_classes") + "\r" + Text;
}

std::string TToolsFeature::TellApart(int A, int B) const
{
    const TMachine* Machine = Context.Document.Machine.get();
    const int Count = Machine ? static_cast<int>(Machine->States.size()) : 0;
    // Any pair that cannot be compared, including a state with itself or an index out of range,
    // gets the request to choose. Callers may pass indices unchecked.
    if (!Machine || !Machine->IsComplete() || A < 0 || B < 0 || A >= Count || B >= Count || A == B)
        return Context.Text("view_equivalent_choose");
    // No value means that no sentence tells the two apart. An empty string is a real answer, the
    // empty sentence, and is shown by a phrase of its own instead of bare quotes.
    const std::optional<std::string> Telling = TellingSentence(TRunTable(*Machine, false), A, B);
    const std::string Pair =
        Telling ? ReplacePlaceholder(Context.Text("view_equivalent_apart"), "#sentence#",
                                     Telling->empty() ? Context.Text("tools_compare_empty_sentence")
                                                      : "\"" + *Telling + "\"")
                : Context.Text("view_equivalent_same");
    return ReplacePlaceholder(ReplacePlaceholder(Pair, "#a#", StateNumberName(A)), "#b#", StateNumberName(B));
}

void TToolsFeature::ShowEquivalentStates()
{
    const std::string Caption = "view_equivalent_caption";
    if (!UsableComplete(Caption)) return;
    const std::optional<std::string> Text = EquivalentClasses();
    if (!Text) return;
    // The window's panel asks about two states itself, at once.
    if (EquivalencePanel) {
        EquivalencePanel(*Text);
        return;
    }
    const TMachine& Machine = *Context.Document.Machine;
    const TSelection& Selected = Editing.Selection();
    // The two states chosen last, the earlier one first, so it takes the place of #a# in the text.
    const std::string Pair = TellApart(Machine.IndexOfState(Selected.Previous), Machine.IndexOfState(Selected.State));
    Context.UserInterface.ShowMessage(Context.Text(Caption), *Text + "\r\r" + Pair, TMessageType::Information, mbOK);
}
