/*
 * Turns expressions and machine files into deterministic automata, complements or combines them,
 * and writes the result as a machine file or, in the other direction, as expression text. The
 * commands that produce a machine share one ending, WriteMachine, which chooses between a drawn
 * layout and the plain grid by state count. A failed load, parse or save ends a command with
 * esFailure, whereas a failed layout is reported and the machine is still saved.
 */
#include "cli/conversions.h"

#include <cstdio>

#include "layout/machine_layout.h"
#include "model/machine_records.h"
#include "model/regular_expression.h"
#include "model/run_table.h"

namespace {

// A message's text with "#max#" replaced.
std::string Message(const TConsole& Console, const std::string& Key, std::size_t Limit) {
    std::string Text = Console.Text(Key);
    // Only the first mark is replaced, and 5 is the length of "#max#", so the two must change
    // together. With a limit of 1000, "more than #max# states" becomes "more than 1000 states"; a
    // text without the mark passes through unchanged.
    if (const std::size_t At = Text.find("#max#"); At != std::string::npos) Text.replace(At, 5, std::to_string(Limit));
    return Text;
}

// Results up to this size are laid out as "layout" lays a machine out;
// larger ones stay on the grid, for "layout" to improve when wanted.
constexpr int MaxLaidOutStates = 1000;

// Writes the machine, laid out or on the grid in breadth-first order, and
// prints its size.
int WriteMachine(const TConsole& Console, const TDfa& Dfa, const std::string& Out) {
    TConsoleReport Report(Console);
    bool Written = false;
    // The limit is inclusive: 1000 states are laid out, 1001 take the other branch.
    if (Dfa.StateCount() <= MaxLaidOutStates) {
        const std::unique_ptr<TMachine> Machine = MachineOfDfa(Dfa, nullptr);
        const TLayoutResult Laid = LayOutMachine(*Machine, TLayoutEngine::Automatic);
        // A layout that fails leaves the grid, which is a fine machine still.
        if (Laid.Outcome != TLayoutOutcome::Done)
            std::fprintf(stderr, "vostrel-cli: not laid out: %s\n", Laid.Problem.c_str());
        Written = Machine->SaveToFile(Out, Report);
    } else {
        Written = SaveMachineFileBytes(Out, MachineFileOfDfa(Dfa), Report);
    }
    if (!Written) return esFailure;
    std::printf("%d states\n", Dfa.StateCount());
    // stdout is buffered, so a full disk or closed pipe may show only at the flush, and the exit
    // code has to tell the caller.
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}

}  // namespace

bool ExpressionOptionsOf(const TConsole& Console, const TRegexCommand& Command, TExpressionOptions& Options) {
    Options.PlusUnion = Command.PlusUnion;
    Options.MaxStates = Command.MaxStates;
    if (!Command.Alphabet) return true;
    Options.Alphabet = SymbolsOfRangeText(*Command.Alphabet);
    // An empty result here means text that could not be read; an alphabet that was not given has
    // already returned true above, leaving Options.Alphabet at its default.
    if (Options.Alphabet) return true;
    std::fprintf(stderr, "vostrel-cli: %s\n", Console.Text("regex_error_alphabet").c_str());
    return false;
}

void PrintExpressionError(const TConsole& Console, const TExpressionError& Error) {
    const std::string Text = Message(Console, Error.What, Error.Limit);
    // NoPosition is a marker, so it has to be tested before the position is printed as a number.
    if (Error.Position == TExpressionError::NoPosition)
        std::fprintf(stderr, "%s\n", Text.c_str());
    else
        std::fprintf(stderr, "position %zu: %s\n", Error.Position, Text.c_str());
}

int RunRegex(const TConsole& Console, const TRegexCommand& Command) {
    TExpressionOptions Options;
    if (!ExpressionOptionsOf(Console, Command, Options)) return esFailure;
    TExpressionResult Result = DfaOfExpression(Command.Expression, Options);
    // Ruling out the error first is what lets the std::get below count on a TDfa.
    if (const auto* Error = std::get_if<TExpressionError>(&Result)) {
        PrintExpressionError(Console, *Error);
        return esFailure;
    }
    return WriteMachine(Console, std::get<TDfa>(Result), Command.Out);
}

int RunToRegex(const TConsole& Console, const std::string& In, bool PlusUnion) {
    auto Machine = Console.LoadCompleteRecords(In, "tools_expression_caption");
    if (!Machine) return esFailure;
    const TDfa Minimal = MinimiseDfa(DfaOfRunTable(TRunTable(*Machine, false)));
    TWriteOptions Options;
    Options.PlusUnion = PlusUnion;
    const std::optional<std::string> Text = ExpressionOfDfa(Minimal, Options);
    if (!Text) {
        // The limit shown is the default of TWriteOptions, as only PlusUnion was set.
        std::fprintf(stderr, "%s\n", Message(Console, "regex_error_output_limit", Options.MaxLength).c_str());
        return esFailure;
    }
    std::fwrite(Text->data(), 1, Text->size(), stdout);
    std::putchar('\n');
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}

int RunComplement(const TConsole& Console, const std::string& In, const std::string& Out) {
    auto Machine = Console.LoadCompleteRecords(In, "tools_complement_caption");
    if (!Machine) return esFailure;
    // A complement is right only when each state has a move for each symbol, hence the load that
    // asks for complete records.
    return WriteMachine(Console, ComplementDfa(DfaOfRunTable(TRunTable(*Machine, false))), Out);
}

int RunCombine(const TConsole& Console, TSetOperation Operation, const std::string& A, const std::string& B,
               const std::string& Out) {
    auto First = Console.LoadCompleteRecords(A, "tools_combine_caption");
    if (!First) return esFailure;
    auto Second = Console.LoadCompleteRecords(B, "tools_combine_caption");
    if (!Second) return esFailure;
    // Both tables are built over the union of the two alphabets so that their columns agree. For
    // {a,b} and {b,c} each table covers a, b and c, including the symbol its own machine lacks.
    const std::string Symbols = (First->Alphabet | Second->Alphabet).ToText();
    const TDfa Combined = CombineDfas(DfaOfRunTable(TRunTable(*First, Symbols, false)),
                                      DfaOfRunTable(TRunTable(*Second, Symbols, false)), Operation);
    return WriteMachine(Console, Combined, Out);
}
