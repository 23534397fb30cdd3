/*
 * Carries out the comparing and minimizing commands: it loads machines through the console, works
 * on their records and prints text or JSON to standard output. Grading shares one reference table
 * among several threads, each taking the next submission index from an atomic counter. Results go
 * into an ordered store that the calling thread alone empties, so output and tallies need no lock
 * of their own. Helpers must be joined before the last results are printed. Exit statuses separate
 * a positive answer, a negative one and a command that could not be completed.
 */
#include "cli/compare.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "cli/in_order.h"
#include "cli/report_text.h"
#include "model/equivalence.h"
#include "model/machine_records.h"
#include "model/minimization.h"
#include "model/nfa.h"
#include "model/run_table.h"

namespace {

// Writes by length, so a zero byte in a sentence or file name does not cut the output short and a
// percent sign is not taken as a format.
void PutRaw(const std::string& Bytes, std::FILE* Out) { std::fwrite(Bytes.data(), 1, Bytes.size(), Out); }

// The single writes' results are ignored; the commands turn a failed flush into esFailure instead.
bool Flush() { return std::fflush(stdout) == 0; }

// The order matters: the values index the names in PrintGradeJson and the tally in RunGrade, so a
// change here must be made there too.
enum class TVerdict { Equivalent, Different, Unusable };

// Starts as Unusable, so a path that gives up early only has to fill in Reason. Counterexample and
// AcceptedBySubmission mean something only when the verdict is Different.
struct TGradeResult {
    TVerdict Verdict = TVerdict::Unusable;
    std::string Counterexample;
    bool AcceptedBySubmission = false;
    std::string Reason;
    std::vector<std::pair<std::string, std::string>> Warnings;  // load messages of a usable submission
};

// The reference's table over its own alphabet serves every submission whose
// alphabet adds nothing to it; other submissions get one over the union.
class TGrader {
public:
    // Keeps references to both arguments, which must outlive the grader.
    TGrader(const TConsole& Console, const TMachineRecords& Reference)
        : Console(Console), Reference(Reference), Table(Reference, false) {}

    // Runs on several threads at once, so it changes nothing but its own locals. Every exception
    // becomes an Unusable result: one that escaped from a helper thread would end the whole
    // program, and the other submissions would go ungraded.
    TGradeResult Grade(const std::string& FileName) const {
        TGradeResult Result;
        try {
            TConsole::TSubmission Loaded = Console.LoadSubmission(FileName);
            if (!Loaded.Records) {
                Result.Reason = std::move(Loaded.Reason);
                return Result;
            }
            // A nondeterministic submission is compared on its language.
            if (Loaded.Records->IsNondeterministic()) Loaded.Records = DeterminisedRecords(*Loaded.Records);
            // Bound only after a nondeterministic machine's records have been replaced; a
            // reference taken earlier would point to destroyed records.
            const TMachineRecords& Submission = *Loaded.Records;
            Result.Warnings = std::move(Loaded.Warnings);
            // With a reference over ab and a submission over abc the union is abc, so a wider
            // reference table is built for this call. With the two swapped the union equals the
            // reference's own alphabet and the shared table serves.
            std::string Union = (Reference.Alphabet | Submission.Alphabet).ToText();
            TRunTable SubmissionTable(Submission, Union, false);
            std::optional<TRunTable> Wider;
            // The reference is only read, by every worker.
            if (Union != Table.Symbols()) Wider.emplace(Reference, Union, false);
            // The submission goes first, which is why AcceptedByFirst below means accepted by the
            // submission.
            TLanguageComparison C = CompareLanguages(SubmissionTable, Wider ? *Wider : Table);
            Result.Verdict = C.Equivalent ? TVerdict::Equivalent : TVerdict::Different;
            Result.Counterexample = std::move(C.Counterexample);
            Result.AcceptedBySubmission = C.AcceptedByFirst;
        } catch (const std::bad_alloc&) {
            // Clears whatever was already filled in, such as warnings moved in before the
            // comparison threw.
            Result = {};
            Result.Reason = "not enough memory to compare it";
        } catch (const std::exception& Error) {
            Result = {};
            Result.Reason = Error.what();
        } catch (...) {
            Result = {};
            Result.Reason = "it could not be compared";
        }
        return Result;
    }

private:
    const TConsole& Console;
    const TMachineRecords& Reference;
    TRunTable Table;
};

void PrintGradeText(const std::string& FileName, const TGradeResult& R) {
    PutRaw(FileName, stdout);
    switch (R.Verdict) {
        case TVerdict::Equivalent:
            std::fputs(": equivalent\n", stdout);
            break;
        case TVerdict::Different:
            std::fputs(": different: ", stdout);
            PutRaw(SentenceText(R.Counterexample), stdout);
            std::fputs(R.AcceptedBySubmission ? " (accepted by submission)\n" : " (accepted by reference)\n", stdout);
            break;
        case TVerdict::Unusable:
            std::fputs(": unusable: ", stdout);
            PutRaw(R.Reason, stdout);
            std::fputc('\n', stdout);
            break;
    }
}

// Writes one element of the array whose brackets RunGrade prints; the comma comes before every
// element but the first. The fields are the same for each verdict, with null where one does not
// apply, so an empty counterexample stays distinct from none.
void PrintGradeJson(const std::string& FileName, const TGradeResult& R, bool First) {
    static const char* const Names[] = {"equivalent", "different", "unusable"};
    bool Different = R.Verdict == TVerdict::Different;
    std::string Line = std::string(First ? "" : ",") + "{" + JsonFileName(FileName) + ",\"verdict\":\"" +
                       Names[static_cast<int>(R.Verdict)] + "\",\"counterexample\":" +
                       (Different ? CodeArray(R.Counterexample) : "null") + ",\"acceptedBy\":" +
                       (Different ? (R.AcceptedBySubmission ? "\"submission\"" : "\"reference\"") : "null") +
                       ",\"reason\":" + (R.Verdict == TVerdict::Unusable ? JsonString(R.Reason) : "null") + "}";
    PutRaw(Line, stdout);
}


}  // namespace

// Returns esSuccess for equal languages, esRefused for different ones and esFailure when a machine
// cannot be used or the output cannot be flushed. The loader has already printed the reason for a
// null result.
int RunEquiv(const TConsole& Console, const std::string& First, const std::string& Second, bool Json) {
    auto A = Console.LoadCompleteRecords(First);
    if (!A) return esFailure;
    auto B = Console.LoadCompleteRecords(Second);
    if (!B) return esFailure;
    TLanguageComparison C = CompareLanguages(*A, *B);
    if (Json) {
        std::string Line = std::string("{\"equivalent\":") + (C.Equivalent ? "true" : "false") +
                           ",\"counterexample\":" + (C.Equivalent ? "null" : CodeArray(C.Counterexample)) +
                           ",\"acceptedBy\":" + (C.Equivalent ? "null" : C.AcceptedByFirst ? "\"A\"" : "\"B\"") +
                           "}\n";
        PutRaw(Line, stdout);
    } else if (C.Equivalent) {
        std::fputs("equivalent\n", stdout);
    } else {
        std::fputs("different: ", stdout);
        PutRaw(C.Counterexample, stdout);
        std::fputs(C.AcceptedByFirst ? " (accepted by A)\n" : " (accepted by B)\n", stdout);
    }
    if (!Flush()) return esFailure;
    return C.Equivalent ? esSuccess : esRefused;
}

int RunMinimize(const TConsole& Console, const std::string& In, const std::string& Out) {
    // Loaded without the subset construction, so that the first number printed below counts the
    // states of the machine in the file. LoadCompleteRecords would give the subset machine's
    // count.
    auto Machine = Console.LoadRecords(In);
    if (!Machine) return esFailure;
    if (!Machine->IsComplete()) {
        Console.Error("machine_determine_sentence_caption", "machine_determine_sentence_error_incomplete");
        return esFailure;
    }
    TMinimalFile Minimal;
    try {
        Minimal = MinimizeRecords(*Machine);  // a nondeterministic machine through its subset machine
    } catch (const TTooManySubsets&) {
        Console.Error("machine_load_from_file_caption", "machine_determinise_error_too_large");
        return esFailure;
    }
    TConsoleReport Report(Console);
    // The file is saved before the counts are printed, so a failed save leaves no line that looks
    // like success.
    if (!SaveMachineFileBytes(Out, Minimal.Bytes, Report)) return esFailure;
    std::printf("%d states -> %d states\n", static_cast<int>(Machine->StateCount()), static_cast<int>(Minimal.StateCount));
    return Flush() ? esSuccess : esFailure;
}

// Returns esSuccess only when every submission is equivalent. One unusable submission gives
// esRefused, not esFailure, which is kept for an unusable reference or failed output.
int RunGrade(const TConsole& Console, const std::string& ReferenceFile, const std::vector<std::string>& Submissions,
             bool Json, unsigned Jobs) {
    auto Reference = Console.LoadCompleteRecords(ReferenceFile);
    if (!Reference) return esFailure;
    const TGrader Grader(Console, *Reference);

    const std::size_t Count = Submissions.size();
    // The printing thread grades too and prints what is ready between its own
    // submissions, so no worker ever has to wake it: on a machine with as many
    // cores as workers, a wake-up per result would cost a switch of threads
    // per result.
    TInOrder<TGradeResult> Results;
    // Each fetch_add hands an index to exactly one thread. The counter runs past Count as the
    // threads find nothing left, so it is no measure of finished work.
    std::atomic<std::size_t> NextIndex{0};
    auto Grade = [&](std::size_t i) { Results.Put(i, Grader.Grade(Submissions[i])); };
    std::vector<std::thread> Helpers;
    // Zero jobs count as one, and there are never more threads than submissions: 8 jobs for 3
    // submissions become 3, the calling thread and two helpers. With no submissions Jobs becomes 0
    // and the loop below starts none.
    Jobs = static_cast<unsigned>(std::min<std::size_t>(std::max(Jobs, 1u), Count));
    try {
        for (unsigned t = 1; t < Jobs; ++t)
            Helpers.emplace_back([&] {
                for (std::size_t i; (i = NextIndex.fetch_add(1)) < Count;) Grade(i);
            });
    } catch (const std::system_error&) {
        // Fewer threads than asked for; those started share the work.
    }

    std::size_t Tally[3] = {0, 0, 0};
    // Index of the next submission to print. It pairs a result with its file name only because
    // results are taken in index order; it and Tally are touched by the calling thread alone.
    std::size_t Printed = 0;
    auto PrintReady = [&] {
        for (TGradeResult& R : Results.TakeReady()) {
            const std::string& File = Submissions[Printed];
            // Warnings go to standard error, which keeps the JSON on standard output intact.
            for (const auto& [Caption, Message] : R.Warnings) {
                PutRaw(File, stderr);
                std::fprintf(stderr, ": %s: %s\n", Console.Text(Caption).c_str(), Console.Text(Message).c_str());
            }
            ++Tally[static_cast<int>(R.Verdict)];
            if (Json)
                PrintGradeJson(File, R, Printed == 0);
            else
                PrintGradeText(File, R);
            ++Printed;
        }
    };
    if (Json) std::fputc('[', stdout);
    for (std::size_t i; (i = NextIndex.fetch_add(1)) < Count;) {
        Grade(i);
        PrintReady();
    }
    // Helpers may still be grading when the calling thread runs out of indices. Joining them first
    // lets the last PrintReady collect their results, so that the closing line and the status rest
    // on full tallies.
    for (auto& Helper : Helpers) Helper.join();
    PrintReady();
    if (Json)
        std::fputs("]\n", stdout);
    else
        std::printf("%zu equivalent, %zu different, %zu unusable\n", Tally[0], Tally[1], Tally[2]);
    if (!Flush()) return esFailure;
    // With no submissions both sides are 0 and the status is esSuccess.
    return Tally[0] == Count ? esSuccess : esRefused;
}
