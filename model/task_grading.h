// Grading one machine against a task's reference, with feedback: the
// shortlex-least counterexample, the share of short sentences it gets
// wrong, the one edit that would make it right, and the score.
//
// Compared over the task's alphabet: a sentence holding another symbol is
// not the exercise's, so a submission that also reads other symbols is
// judged on the task's sentences alone (and told which symbols it adds); a
// task symbol the submission lacks makes it refuse. Definitions, which the
// window and the companion share:
//   wrong: the mean over n = 0..L of the fraction of the sentences of length
//          n over the task's alphabet on which the two disagree; computed
//          exactly by carrying each length's fractions over the product;
//          not measured (and counted as wholly wrong) when the distinct
//          pairs of the product met within L steps would need more than
//          the grader's memory bound;
//   hint:  the first single edit that makes the submission equivalent: a
//          state's kind (states in list order; kinds normal, accept,
//          acceptAndEnd, failAndEnd), then a redirection "from state S the
//          symbol C leads to state T" (S in list order, C by code over the
//          task's symbols the submission reads, T in list order); none above
//          MaxHintStates states (nor when the reference is so large that
//          the pairs of the two would not fit in 16 M entries);
//   score: 100 equivalent within the state limit, 90 equivalent above it,
//          else floor(100 * max(0.8 if a hint exists else 0,
//          0.7 * (1 - wrong)) + 0.5).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/machine.h"
#include "model/run_table.h"
#include "model/task_file.h"

class TMachineRecords;

constexpr std::int32_t MaxHintStates = 200;

enum class TTaskVerdict { Equivalent, Different, Unusable };

struct TTaskHint {
    std::int32_t State = 0;
    bool ChangesKind = false;
    TStateKind Kind = skNormal;  // the state's new kind, when ChangesKind
    unsigned char Symbol = 0;    // else: the symbol redirected,
    std::int32_t Target = 0;     // to this state
    bool operator==(const TTaskHint&) const = default;
};

struct TTaskGrade {
    TTaskVerdict Verdict = TTaskVerdict::Unusable;
    int Score = 0;
    std::int32_t States = 0;  // the submission's own states
    std::string Counterexample;
    bool AcceptedBySubmission = false;
    double Wrong = 0.0;        // 1 when not measured
    bool WrongMeasured = true;  // false: the product was too large to measure the share
    std::optional<TTaskHint> Hint;
    std::string Reason;  // for an unusable submission
    TSymbolSet ExtraSymbols;  // the submission's symbols outside the task's alphabet, ignored
};

// What measuring the wrong share may take by default.
constexpr std::size_t DefaultWrongShareBytes = std::size_t{512} << 20;

// Grades submissions of one task; Grade may run on several threads at once.
class TTaskGrader {
public:
    explicit TTaskGrader(const TTask& Task, std::size_t WrongShareBytes = DefaultWrongShareBytes);
    // A submission that is not complete, or that cannot be graded for want
    // of memory, is unusable.
    TTaskGrade Grade(const TMachineRecords& Submission) const;

    const TTask& Task() const { return Assignment; }

private:
    TTaskGrade GradeDeterministic(const TMachineRecords& Submission, std::int32_t States, bool Hints) const;
    TTask Assignment;
    TRunTable Table;  // the reference over the task's alphabet
    std::size_t WrongShareBytes;
};

// Why a nondeterministic submission is not graded when the task does not
// allow it.
inline constexpr const char* NondeterministicReason =
    "nondeterministic (the assignment asks for a deterministic machine)";

// The parts, on tables over the same columns (ascending codes). The wrong
// share is none when its pairs would take more than MaxBytes.
std::optional<double> WrongShare(const TRunTable& Submission, const TRunTable& Reference, const TSymbolSet& Counted,
                                 int Length, std::size_t MaxBytes = DefaultWrongShareBytes);
std::optional<TTaskHint> FindHint(const TMachineRecords& Submission, const TRunTable& SubmissionTable,
                                  const TRunTable& Reference);
int TaskScore(bool Equivalent, bool WithinLimit, bool HasHint, double Wrong);

// "normal", "accept", "acceptAndEnd", "failAndEnd".
const char* StateKindName(TStateKind Kind);
