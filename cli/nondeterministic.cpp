/*
 * Runs three textbook constructions: subsets of a nondeterministic machine, an ε-machine from an
 * expression, and minimisation by a table of pairs. The first two end alike, with LayOutSmall
 * arranging results of modest size and Written saving them and printing the state count. For
 * minimisation the table is only shown, while the saved machine comes from a separate
 * MinimizeRecords call on the same records. Step output goes to stdout ahead of the closing count.
 */
#include "cli/nondeterministic.h"

#include <cstdio>
#include <variant>

#include "layout/machine_layout.h"
#include "model/expression_nfa.h"
#include "model/machine_records.h"
#include "model/minimization.h"
#include "model/nfa.h"
#include "model/pair_table.h"

namespace {

constexpr std::size_t MaxLaidOutStates = 1000;

void PutText(const std::string& Text) { std::fwrite(Text.data(), 1, Text.size(), stdout); }

// The steps as they come, so a long construction is printed without being
// kept.
class TStepPrinter : public TSubsetObserver {
public:
    // The printer owns its labels, so it does not depend on the caller's vector, which
    // RunDeterminise needs again later.
    explicit TStepPrinter(std::vector<std::string> Labels) : Labels(std::move(Labels)) {}
    void Start(const TSubsetStore& Subsets) override {
        PutText("start: " + SubsetName(Subsets.Subset(0), Labels) + " = D0\n");
    }
    void Step(const TSubsetStep& Step, const TSubsetStore& Subsets) override {
        // A step from D0 on a to a subset met for the first time, number 1, prints as "D0 NAME
        // --a--> NAME = D1 new", where NAME is what SubsetName gives. A subset met before has the
        // same line without "new".
        std::string Line = "D" + std::to_string(Step.From) + " " + SubsetName(Subsets.Subset(Step.From), Labels) +
                           " --" + std::string(1, static_cast<char>(Step.Symbol)) + "--> " +
                           SubsetName(Subsets.Subset(Step.To), Labels) + " = D" + std::to_string(Step.To);
        Line += Step.New ? " new\n" : "\n";
        PutText(Line);
    }

private:
    std::vector<std::string> Labels;
};

// Laid out as layout does when small enough; otherwise it keeps its grid.
void LayOutSmall(TMachine& Machine) {
    if (Machine.States.size() <= MaxLaidOutStates) LayOutMachine(Machine, TLayoutEngine::Automatic);
}

int Written(const TConsole& Console, const TMachine& Machine, const std::string& Out) {
    if (!Console.SaveMachine(Machine, Out)) return esFailure;
    std::printf("%d states\n", static_cast<int>(Machine.States.size()));
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}

std::string StateName(std::int32_t State) { return "q" + std::to_string(State); }

}  // namespace

int RunDeterminise(const TConsole& Console, const std::string& In, const std::string& Out, bool Steps) {
    auto Machine = Console.LoadMachine(In);
    if (!Machine) return esFailure;
    const std::vector<std::string> Labels = StateLabels(*Machine);
    TStepPrinter Printer(Labels);
    TDeterminised Result;
    // A machine of n states can have up to 2^n subsets, over a million for 20 states, so the
    // construction needs a ceiling. A null observer means that no steps are printed.
    if (!Determinise(NfaOfMachine(*Machine), Result, Steps ? &Printer : nullptr, MaxDeterminisedStates)) {
        // Steps already printed may still sit in the buffer; flushing puts them out ahead of the
        // error.
        std::fflush(stdout);
        Console.Error("machine_load_from_file_caption", "machine_determinise_error_too_large");
        return esFailure;
    }
    // Frees the source before the result is built, to hold down peak memory. From here on only
    // Result and Labels may be used.
    Machine.reset();
    auto Deterministic = MachineOfDeterminised(Result, Labels, nullptr);
    LayOutSmall(*Deterministic);
    return Written(Console, *Deterministic, Out);
}

int RunRegexNfa(const TConsole& Console, const TRegexCommand& Command) {
    TExpressionOptions Options;
    if (!ExpressionOptionsOf(Console, Command, Options)) return esFailure;
    TExpressionNfaResult Result = NfaOfExpression(Command.Expression, Options);
    if (const auto* Error = std::get_if<TExpressionError>(&Result)) {
        PrintExpressionError(Console, *Error);
        return esFailure;
    }
    // The machine still belongs to the variant, so Result has to live until it is saved.
    TMachine& Machine = *std::get<std::unique_ptr<TMachine>>(Result);
    LayOutSmall(Machine);
    return Written(Console, Machine, Command.Out);
}

int RunMinimizeSteps(const TConsole& Console, const std::string& In, const std::string& Out) {
    auto Records = Console.LoadRecords(In);
    if (!Records) return esFailure;
    // Pairs are told apart by following both states on the same symbol, which needs a move for
    // each symbol in each state.
    if (!Records->IsComplete()) {
        Console.Error("machine_determine_sentence_caption", "machine_determine_sentence_error_incomplete");
        return esFailure;
    }
    // Kept from the loaded records for the closing "before -> after" line.
    const std::int32_t Before = Records->StateCount();
    TDfa Dfa;
    try {
        Dfa = ListOrderDfa(*MachineOfRecords(*Records, nullptr));
    } catch (const TTooManySubsets&) {
        Console.Error("machine_load_from_file_caption", "machine_determinise_error_too_large");
        return esFailure;
    }
    const TPairTable Table = MarkPairs(Dfa);
    std::string Text = "unreachable:";
    for (std::int32_t S : Table.Unreachable) Text += " " + StateName(S);
    if (Table.Unreachable.empty()) Text += " none";
    PutText(Text + "\n");
    for (std::size_t R = 0; R < Table.Rounds.size(); ++R) {
        // Round 0 pairs have no earlier pair as their cause, so they share one line, with "none"
        // when there are none.
        if (R == 0) {
            Text = "round 0:";
            for (const TPairMark& M : Table.Rounds[0]) Text += " (" + StateName(M.I) + "," + StateName(M.J) + ")";
            if (Table.Rounds[0].empty()) Text += " none";
            PutText(Text + "\n");
            continue;
        }
        // Later marks get a line each, with their cause. "round 1: (q0,q2) by a -> (q1,q3)" says
        // that q0 and q2 differ because a leads them to q1 and q3, a pair already told apart.
        for (const TPairMark& M : Table.Rounds[R])
            PutText("round " + std::to_string(R) + ": (" + StateName(M.I) + "," + StateName(M.J) + ") by " +
                    std::string(1, Dfa.Symbols[static_cast<std::size_t>(M.Column)]) + " -> (" + StateName(M.K) +
                    "," + StateName(M.L) + ")\n");
    }
    Text = "equivalent:";
    for (const auto& Class : Table.Classes) {
        Text += " {";
        // A class holding states 0 and 2 prints as {q0,q2}.
        for (std::size_t i = 0; i < Class.size(); ++i) Text += (i ? "," : "") + StateName(Class[i]);
        Text += "}";
    }
    PutText(Text + "\n");
    const TMinimalFile Minimal = MinimizeRecords(*Records);
    TConsoleReport Report(Console);
    if (!SaveMachineFileBytes(Out, Minimal.Bytes, Report)) return esFailure;
    std::printf("%d states -> %d states\n", static_cast<int>(Before), static_cast<int>(Minimal.StateCount));
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}
