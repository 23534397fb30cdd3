// Grading against the definitions, worked out the slow way on small random
// pairs: the wrong share by running every sentence up to the length, the
// hint by trying every single edit in order with a whole comparison, the
// score from both.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "model/equivalence.h"
#include "model/machine_records.h"
#include "model/task_file.h"
#include "model/task_grading.h"
#include "tests/model/random_machines.h"

namespace {

class TQuiet : public TFileReport {
public:
    void ShowError(const std::string&, const std::string&) override {}
};

std::unique_ptr<TMachineRecords> RecordsOf(const TMachine& Machine) {
    TQuiet Quiet;
    return LoadMachineRecordsFromBytes(SerializeMachine(Machine), Quiet).Records;
}

TTask TaskFor(const TMachine& Reference, int Length, int MaxStates) {
    TTask Task;
    Task.Title = "t";
    Task.MachineBytes = SerializeMachine(Reference);
    Task.Length = Length;
    Task.MaxStates = MaxStates;
    TTaskRead Read = ReadTask(WriteTask(Task));
    EXPECT_TRUE(Read.Task) << Read.Problem.Message();
    return *Read.Task;
}

// A machine's meaning as plain rows: each state's kind and where its own
// transitions send each symbol, -1 for nowhere (as the evaluator chooses
// for a state that is not an end state, whatever the state's kind: a kind
// edit brings an end state's own transitions back).
struct TRows {
    std::string Alphabet;
    std::vector<TStateKind> Kinds;
    std::vector<std::vector<int>> Targets;

    static TRows Of(const TMachine& M) {
        TRows R{M.Alphabet.ToText(), {}, {}};
        for (const auto& S : M.States) {
            R.Kinds.push_back(S->Kind);
            std::vector<int> Row;
            for (char C : R.Alphabet) {
                const TTransition* Chosen = nullptr;
                for (const auto& E : S->Transitions)
                    if (E->Kind == ekElse && (!Chosen || Chosen->Kind == ekElse))
                        Chosen = E.get();
                    else if (E->Kind == ekNormal && E->Symbols.Contains(static_cast<unsigned char>(C)) &&
                             (!Chosen || Chosen->Kind == ekElse))
                        Chosen = E.get();
                Row.push_back(Chosen ? M.IndexOfState(Chosen->Target) : -1);
            }
            R.Targets.push_back(Row);
        }
        return R;
    }
    std::unique_ptr<TMachine> Build() const {
        auto M = std::make_unique<TMachine>(TSymbolSet::FromText(Alphabet), nullptr);
        for (std::size_t i = 0; i < Kinds.size(); ++i) PutState(*M, static_cast<int>(i) * 200, 0, Kinds[i]);
        for (std::size_t i = 0; i < Kinds.size(); ++i)
            for (std::size_t c = 0; c < Alphabet.size(); ++c)
                if (Targets[i][c] >= 0)
                    PutTransition(*M, M->States[i].get(), M->States[Targets[i][c]].get(), std::string(1, Alphabet[c]));
        return M;
    }
};

// The submission as a task over Alphabet sees it: its other symbols gone.
std::unique_ptr<TMachine> Restricted(const TMachine& M, const std::string& Alphabet) {
    const TRows Rows = TRows::Of(M);
    TRows Kept{"", Rows.Kinds, std::vector<std::vector<int>>(Rows.Kinds.size())};
    for (std::size_t c = 0; c < Rows.Alphabet.size(); ++c) {
        if (Alphabet.find(Rows.Alphabet[c]) == std::string::npos) continue;
        Kept.Alphabet += Rows.Alphabet[c];
        for (std::size_t i = 0; i < Rows.Kinds.size(); ++i) Kept.Targets[i].push_back(Rows.Targets[i][c]);
    }
    return Kept.Build();
}

std::optional<TTaskHint> BruteHint(const TMachine& Submission, const TMachine& Reference) {
    const TRows Rows = TRows::Of(Submission);
    const int N = static_cast<int>(Rows.Kinds.size());
    for (int S = 0; S < N; ++S)
        for (int Kind = skNormal; Kind <= skFailAndEnd; ++Kind) {
            TRows Edited = Rows;
            Edited.Kinds[S] = static_cast<TStateKind>(Kind);
            if (Kind != Rows.Kinds[S] && CompareLanguages(*Edited.Build(), Reference).Equivalent)
                return TTaskHint{S, true, static_cast<TStateKind>(Kind), 0, 0};
        }
    for (int S = 0; S < N; ++S)
        for (std::size_t c = 0; c < Rows.Alphabet.size(); ++c)
            for (int T = 0; T < N; ++T) {
                TRows Edited = Rows;
                Edited.Targets[S][c] = T;
                if (T != Rows.Targets[S][c] && CompareLanguages(*Edited.Build(), Reference).Equivalent)
                    return TTaskHint{S, false, skNormal, static_cast<unsigned char>(Rows.Alphabet[c]), T};
            }
    return std::nullopt;
}

double BruteWrong(const TMachine& Submission, const TMachine& Reference, const std::string& Alphabet, int Length) {
    double Sum = 0.0;
    for (int n = 0; n <= Length; ++n) {
        double Wrong = 0.0, All = 0.0;
        ForEachSentence(Alphabet, n, [&](const std::string& W) {
            if (static_cast<int>(W.size()) != n) return;
            All += 1.0;
            if (EvaluatorAccepts(Submission, W) != EvaluatorAccepts(Reference, W)) Wrong += 1.0;
        });
        Sum += Wrong / All;
    }
    return Sum / (Length + 1);
}

// A submission near the reference: the reference itself, or with one or two
// random edits of a kind or a target, or something else altogether.
std::unique_ptr<TMachine> Submission(std::mt19937& Rng, const TMachine& Reference) {
    auto Pick = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
    if (Pick(4) == 0) {
        TRandomShape Shape;
        Shape.States = 1 + Pick(5);
        Shape.Alphabet = Pick(4) == 0 ? "abc" : Reference.Alphabet.ToText();
        return RandomMachine(Rng, Shape);
    }
    TRows Rows = TRows::Of(Reference);
    const int N = static_cast<int>(Rows.Kinds.size());
    for (int Edits = Pick(3); Edits > 0; --Edits) {
        if (Pick(3) == 0)
            Rows.Kinds[Pick(N)] = static_cast<TStateKind>(Pick(4));
        else
            Rows.Targets[Pick(N)][Pick(static_cast<int>(Rows.Alphabet.size()))] = Pick(N);
    }
    return Rows.Build();
}

TEST(TaskGrading, DefinitionsHoldAgainstBruteForceOnRandomPairs) {
    std::mt19937 Rng(20261216);
    int Hints = 0, Equivalent = 0, Different = 0;
    for (int Round = 0; Round < 400; ++Round) {
        TRandomShape Shape;
        Shape.States = 1 + static_cast<int>(Rng() % 4);
        Shape.Alphabet = Round % 3 == 0 ? "abc" : "ab";
        auto Reference = RandomMachine(Rng, Shape);
        if (!Reference->IsComplete()) continue;
        auto Drawn = Submission(Rng, *Reference);
        if (!Drawn->IsComplete()) continue;
        // Graded over the task's alphabet: a submission's other symbols are not looked at.
        const auto Mine = Restricted(*Drawn, Reference->Alphabet.ToText());
        const int Length = 1 + static_cast<int>(Rng() % 5);
        const int MaxStates = static_cast<int>(Rng() % 4);
        const TTask Task = TaskFor(*Reference, Length, MaxStates);
        const TTaskGrader Grader(Task);
        const TTaskGrade Grade = Grader.Grade(*RecordsOf(*Drawn));
        SCOPED_TRACE("round " + std::to_string(Round));

        const TLanguageComparison C = CompareLanguages(*Mine, *Reference);
        ASSERT_EQ(Grade.Verdict, C.Equivalent ? TTaskVerdict::Equivalent : TTaskVerdict::Different);
        ASSERT_EQ(Grade.States, static_cast<int>(Mine->States.size()));
        if (C.Equivalent) {
            ++Equivalent;
            const bool Within = MaxStates == 0 || static_cast<int>(Mine->States.size()) <= MaxStates;
            EXPECT_EQ(Grade.Score, Within ? 100 : 90);
            continue;
        }
        ++Different;
        EXPECT_EQ(Grade.Counterexample, C.Counterexample);
        EXPECT_EQ(Grade.AcceptedBySubmission, C.AcceptedByFirst);
        const double Wrong = BruteWrong(*Mine, *Reference, Reference->Alphabet.ToText(), Length);
        EXPECT_NEAR(Grade.Wrong, Wrong, 1e-12);
        const std::optional<TTaskHint> Hint = BruteHint(*Mine, *Reference);
        EXPECT_EQ(Grade.Hint, Hint);
        Hints += Hint.has_value();
        EXPECT_EQ(Grade.Score, TaskScore(false, true, Hint.has_value(), Wrong));
        EXPECT_EQ(Grade.Score,
                  static_cast<int>(std::floor(100 * std::max(Hint ? 0.8 : 0.0, 0.7 * (1 - Wrong)) + 0.5)));
    }
    // The random pairs reach every branch.
    EXPECT_GT(Equivalent, 20);
    EXPECT_GT(Different, 100);
    EXPECT_GT(Hints, 40);
}

// Machines whose product is too large for a flat index of pairs: the share
// is the same through the hash of pairs.
TEST(TaskGrading, WrongShareOfLargeMachinesMatchesEverySentence) {
    std::mt19937 Rng(99);
    TRandomShape Shape;
    Shape.States = 2500;
    Shape.EndKinds = false;
    auto A = RandomMachine(Rng, Shape), B = RandomMachine(Rng, Shape);
    const TRunTable TableA(*A, "ab", false), TableB(*B, "ab", false);
    ASSERT_GT(static_cast<double>(TableA.StateCount()) * TableB.StateCount(), 4.2e6);
    EXPECT_NEAR(WrongShare(TableA, TableB, TSymbolSet::FromText("ab"), 8).value(), BruteWrong(*A, *B, "ab", 8), 1e-12);
}

// A product whose pairs would pass the memory bound is not measured: the
// share is counted as wholly wrong, and the grade is still given.
TEST(TaskGrading, WrongShareBeyondItsMemoryBoundIsNotMeasured) {
    std::mt19937 Rng(7);
    TRandomShape Shape;
    Shape.States = 400;
    Shape.EndKinds = false;
    auto A = RandomMachine(Rng, Shape), B = RandomMachine(Rng, Shape);
    const TRunTable TableA(*A, "ab", false), TableB(*B, "ab", false);
    const TSymbolSet Counted = TSymbolSet::FromText("ab");
    const std::optional<double> Whole = WrongShare(TableA, TableB, Counted, 12);
    ASSERT_TRUE(Whole);
    EXPECT_NEAR(*Whole, BruteWrong(*A, *B, "ab", 12), 1e-12);
    // Within 16 steps tens of thousands of pairs are met; a megabyte (most
    // of it the flat index of pairs) holds some thousand.
    constexpr std::size_t Small = std::size_t{1} << 20;
    EXPECT_TRUE(WrongShare(TableA, TableB, Counted, 16));
    EXPECT_FALSE(WrongShare(TableA, TableB, Counted, 16, Small));

    const TTaskGrader Grader(TaskFor(*B, 16, 0), Small);
    const TTaskGrade Grade = Grader.Grade(*RecordsOf(*A));
    ASSERT_EQ(Grade.Verdict, TTaskVerdict::Different);
    EXPECT_FALSE(Grade.WrongMeasured);
    EXPECT_EQ(Grade.Wrong, 1.0);
    EXPECT_EQ(Grade.Score, TaskScore(false, true, Grade.Hint.has_value(), 1.0));
}

// A submission drawn over more symbols than the task (a-z with an else
// transition) is judged on the task's sentences and told what it adds; one
// that lacks a task symbol refuses it.
TEST(TaskGrading, SymbolsOutsideTheTaskAreIgnoredAndNamed) {
    auto Reference = std::make_unique<TMachine>(TSymbolSet::FromText("ab"), nullptr);
    TState* R0 = PutState(*Reference, 0, 0, skNormal);
    TState* R1 = PutState(*Reference, 200, 0, skAccept);
    PutTransition(*Reference, R0, R1, "a");
    PutTransition(*Reference, R0, R0, "b");
    PutTransition(*Reference, R1, R1, "ab");
    const TTaskGrader Grader(TaskFor(*Reference, 4, 2));

    auto Wide = std::make_unique<TMachine>(TSymbolSet::FromText("abcdefghijklmnopqrstuvwxyz"), nullptr);
    TState* W0 = PutState(*Wide, 0, 0, skNormal);
    TState* W1 = PutState(*Wide, 200, 0, skAccept);
    PutTransition(*Wide, W0, W1, "a");
    PutElse(*Wide, W0, W0);
    PutElse(*Wide, W1, W1);
    TTaskGrade Grade = Grader.Grade(*RecordsOf(*Wide));
    EXPECT_EQ(Grade.Verdict, TTaskVerdict::Equivalent);
    EXPECT_EQ(Grade.Score, 100);
    EXPECT_EQ(Grade.ExtraSymbols.ToText(), "cdefghijklmnopqrstuvwxyz");

    auto Narrow = std::make_unique<TMachine>(TSymbolSet::FromText("a"), nullptr);
    TState* N0 = PutState(*Narrow, 0, 0, skNormal);
    TState* N1 = PutState(*Narrow, 200, 0, skAccept);
    PutTransition(*Narrow, N0, N1, "a");
    PutTransition(*Narrow, N1, N1, "a");
    Grade = Grader.Grade(*RecordsOf(*Narrow));
    EXPECT_EQ(Grade.Verdict, TTaskVerdict::Different);
    EXPECT_EQ(Grade.Counterexample, "ab");
    EXPECT_FALSE(Grade.AcceptedBySubmission);
    EXPECT_TRUE(Grade.ExtraSymbols.IsEmpty());
}

TEST(TaskGrading, IncompleteSubmissionIsUnusableAndLargeOneGetsNoHint) {
    auto Reference = std::make_unique<TMachine>(TSymbolSet::FromText("a"), nullptr);
    TState* Q0 = PutState(*Reference, 0, 0, skAccept);
    PutTransition(*Reference, Q0, Q0, "a");
    const TTaskGrader Grader(TaskFor(*Reference, 10, 0));

    auto Incomplete = std::make_unique<TMachine>(TSymbolSet::FromText("a"), nullptr);
    PutState(*Incomplete, 0, 0, skAccept);
    TTaskGrade Grade = Grader.Grade(*RecordsOf(*Incomplete));
    EXPECT_EQ(Grade.Verdict, TTaskVerdict::Unusable);
    EXPECT_EQ(Grade.Score, 0);

    // A chain of states that refuses only the sentence of MaxHintStates
    // symbols: one kind edit would mend it, but it is too large to search.
    auto Chain = std::make_unique<TMachine>(TSymbolSet::FromText("a"), nullptr);
    for (int i = 0; i <= MaxHintStates; ++i) PutState(*Chain, i * 200, 0, i == MaxHintStates ? skNormal : skAccept);
    for (int i = 0; i < MaxHintStates; ++i) PutTransition(*Chain, Chain->States[i].get(), Chain->States[i + 1].get(), "a");
    TState* Last = Chain->States.back().get();
    TState* Sink = PutState(*Chain, 0, 400, skAccept);
    PutTransition(*Chain, Last, Sink, "a");
    PutTransition(*Chain, Sink, Sink, "a");
    Grade = Grader.Grade(*RecordsOf(*Chain));
    EXPECT_EQ(Grade.Verdict, TTaskVerdict::Different);
    EXPECT_EQ(Grade.Counterexample, std::string(MaxHintStates, 'a'));
    EXPECT_FALSE(Grade.Hint);
    // Wrong only on the one sentence of length 200, beyond L = 10.
    EXPECT_EQ(Grade.Wrong, 0.0);
    EXPECT_EQ(Grade.Score, 70);
}

}  // namespace
