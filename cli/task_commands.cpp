/*
 * Checks a task file, or grades submissions against it and writes each result to standard output
 * and, when asked, to JUnit and CSV reports. RunGradeTask opens the reports first, then its own
 * thread and its helpers draw submission indexes from one counter and store each grade under its
 * index. Only the calling thread takes grades out, prints them and updates the totals, so these
 * need no lock. Report bodies wait in temporary files until the helpers are joined and the totals
 * are final.
 */
#include "cli/task_commands.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "cli/in_order.h"
#include "cli/report_text.h"
#include "model/file_saving.h"
#include "model/machine_records.h"
#include "model/task_file.h"
#include "model/task_grading.h"

namespace {

// What a grading thread hands to the printing one. Warnings travel with the grade instead of being
// printed at once, so they come out in the order of the submissions; each pair holds a caption key
// and a message key.
struct TGraded {
    TTaskGrade Grade;
    std::vector<std::pair<std::string, std::string>> Warnings;  // load messages of a usable submission
};

// Turns exceptions into a grade with a Reason, because one escaping from a helper thread would end
// the whole program. Several threads call this at once with the same Console and Grader, so the
// const methods used here must bear concurrent calls.
TGraded GradeFile(const TConsole& Console, const TTaskGrader& Grader, const std::string& FileName) {
    TGraded Result;
    try {
        TConsole::TSubmission Loaded = Console.LoadSubmission(FileName);
        if (!Loaded.Records) {
            Result.Grade.Reason = std::move(Loaded.Reason);
            return Result;
        }
        Result.Warnings = std::move(Loaded.Warnings);
        Result.Grade = Grader.Grade(*Loaded.Records);
    } catch (const std::bad_alloc&) {
        // Starting afresh drops warnings and anything half filled in. bad_alloc is caught ahead of
        // std::exception, its base class, to give a plainer message than what() does.
        Result = {};
        Result.Grade.Reason = "not enough memory to grade it";
    } catch (const std::exception& Error) {
        Result = {};
        Result.Grade.Reason = Error.what();
    }
    return Result;
}

std::string StateName(std::int32_t State) { return "q" + std::to_string(State); }

// A hint is a single change, either to a state's kind or to where one transition leads. State 2,
// symbol "a" and target 0 read "from state q2 the symbol a should lead to state q0".
std::string HintText(const TTaskHint& Hint) {
    if (Hint.ChangesKind) return "state " + StateName(Hint.State) + " should be " + StateKindName(Hint.Kind);
    return "from state " + StateName(Hint.State) + " the symbol " + std::string(1, static_cast<char>(Hint.Symbol)) +
           " should lead to state " + StateName(Hint.Target);
}

// What follows "FILE: " in the text output; also the reports' message.
std::string Feedback(const TTaskGrade& G, const TTask& Task) {
    // The score comes first and each case adds its own details. A score of 40, counterexample "ab"
    // accepted by the submission, Wrong 0.125 and Length 8 give "40 different: ab (accepted by
    // submission); wrong on 12.5% up to length 8".
    std::string Text = std::to_string(G.Score);
    switch (G.Verdict) {
        case TTaskVerdict::Equivalent:
            Text += " equivalent";
            // Full marks need no explanation; below 100 the state count is set against the number
            // the task asks for.
            if (G.Score < 100)
                Text += ", " + std::to_string(G.States) + " states (at most " + std::to_string(Task.MaxStates) + " asked)";
            break;
        case TTaskVerdict::Different: {
            Text += " different: " + SentenceText(G.Counterexample) +
                    (G.AcceptedBySubmission ? " (accepted by submission)" : " (accepted by reference)");
            // Wrong is a fraction and is used only when it was measured. One decimal is kept, so a
            // share of 0.0004 prints as 0.0% although a counterexample exists.
            if (G.WrongMeasured) {
                char Share[32];
                std::snprintf(Share, sizeof Share, "%.1f", 100.0 * G.Wrong);
                Text += "; wrong on " + std::string(Share) + "% up to length " + std::to_string(Task.Length);
            } else {
                Text += "; wrong share up to length " + std::to_string(Task.Length) + " too large to measure";
            }
            if (G.Hint) Text += "; hint: " + HintText(*G.Hint);
            break;
        }
        case TTaskVerdict::Unusable:
            Text += " unusable: " + G.Reason;
            break;
    }
    // Stands after the switch because extra symbols are reported whatever the verdict is.
    if (!G.ExtraSymbols.IsEmpty())
        Text += "; also reads " + SymbolsText(G.ExtraSymbols) + ", outside the task's alphabet";
    return Text;
}

// These words are values in the JSON and CSV output, so programs reading it depend on their
// spelling.
const char* VerdictName(TTaskVerdict Verdict) {
    switch (Verdict) {
        case TTaskVerdict::Equivalent:
            return "equivalent";
        case TTaskVerdict::Different:
            return "different";
        case TTaskVerdict::Unusable:
            break;
    }
    return "unusable";
}

// The shortest text that reads back as the same double.
std::string Number(double Value) {
    // The longest such text of a double has 24 characters, so to_chars cannot run out of room and
    // its error code is not looked at. It writes no terminating zero, hence the end pointer.
    char Text[32];
    auto End = std::to_chars(Text, Text + sizeof Text, Value).ptr;
    return {Text, End};
}

// All records carry the same members, with null where one does not apply to the verdict.
// Counterexample and extra symbols are written as byte codes, since they need not be UTF-8.
std::string JsonRecord(const std::string& FileName, const TTaskGrade& G) {
    const bool Usable = G.Verdict != TTaskVerdict::Unusable;
    const bool Different = G.Verdict == TTaskVerdict::Different;
    std::string Hint = "null";
    // Readers tell the two forms of a hint apart by their members: "kind" for a state, "symbol"
    // and "target" for a transition. The symbol is its code, so "a" is 97.
    if (G.Hint && G.Hint->ChangesKind)
        Hint = "{\"state\":" + std::to_string(G.Hint->State) + ",\"kind\":\"" + StateKindName(G.Hint->Kind) + "\"}";
    else if (G.Hint)
        Hint = "{\"state\":" + std::to_string(G.Hint->State) + ",\"symbol\":" + std::to_string(G.Hint->Symbol) +
               ",\"target\":" + std::to_string(G.Hint->Target) + "}";
    return "{" + JsonFileName(FileName) + ",\"verdict\":\"" + VerdictName(G.Verdict) +
           "\",\"score\":" + std::to_string(G.Score) + ",\"states\":" + (Usable ? std::to_string(G.States) : "null") +
           ",\"counterexample\":" + (Different ? CodeArray(G.Counterexample) : "null") + ",\"acceptedBy\":" +
           (Different ? (G.AcceptedBySubmission ? "\"submission\"" : "\"reference\"") : "null") +
           ",\"wrong\":" + (Usable && G.WrongMeasured ? Number(G.Wrong) : "null") + ",\"hint\":" + Hint +
           ",\"reason\":" + (Usable ? "null" : JsonString(G.Reason)) +
           ",\"extraSymbols\":" + CodeArray(G.ExtraSymbols.ToText()) + "}";
}

// Quotes a field only when a comma, quote, CR or LF would break the row, and doubles the quotes
// inside: a"b becomes "a""b".
std::string CsvField(const std::string& Text) {
    if (Text.find_first_of(",\"\r\n") == std::string::npos) return Text;
    std::string Out = "\"";
    for (char C : Text) {
        if (C == '"') Out += '"';
        Out += C;
    }
    return Out + "\"";
}

// The order of fields must match the header row that RunGradeTask puts first. An empty
// counterexample beside "different" stands for the empty sentence.
std::string CsvRecord(const std::string& FileName, const TTaskGrade& G) {
    const bool Usable = G.Verdict != TTaskVerdict::Unusable;
    return CsvField(FileName) + "," + VerdictName(G.Verdict) + "," + std::to_string(G.Score) + "," +
           CsvField(G.Counterexample) + "," + (Usable && G.WrongMeasured ? Number(G.Wrong) : "") + "," +
           (G.Hint ? CsvField(HintText(*G.Hint)) : "") + "\r\n";
}

// A report written as the results come. Its body is held in a file of its
// own until the end, when the counts that head it are known; then head,
// body and tail go to the report's name as one file replacement, which
// writes a pipe or a device through and replaces nothing else.
class TReportFile {
public:
    // An empty name means no report is wanted. Otherwise the body is created only after the target
    // could be opened, so a non-null Body shows that both worked. The member needs this-> because
    // the parameter of the same name has been moved from.
    explicit TReportFile(std::string Name) : Name(std::move(Name)) {
        if (this->Name.empty()) return;
        if (Out.Open(this->Name) == TSaveResult::Saved) Body = std::tmpfile();
    }
    // A file from tmpfile disappears when closed, so the body leaves nothing behind.
    ~TReportFile() {
        if (Body) std::fclose(Body);
    }
    bool Wanted() const { return !Name.empty(); }
    bool Opened() const { return Body != nullptr; }
    // Without a body the text is dropped, so the grading loop calls this whether or not the report
    // is wanted. A short write is remembered in Failed and comes out in Finish.
    void Put(const std::string& Text) {
        if (Body && std::fwrite(Text.data(), 1, Text.size(), Body) != Text.size()) Failed = true;
    }
    // Head first and Tail last: the counts of a report are known only at the end.
    bool Finish(const std::string& Head, const std::string& Tail) {
        // A stream that was just written must be flushed or repositioned before it is read. The
        // flush also brings out write errors that buffering had hidden until now.
        if (!Body || Failed || std::fflush(Body) != 0 || std::fseek(Body, 0, SEEK_SET) != 0) return false;
        bool Ok = Out.Write(Head);
        char Buffer[1 << 15];
        // Copies 32 KB at a time, so a large body is never held whole. fread gives 0 both at the
        // end and on an error, which is why ferror is asked afterwards.
        for (std::size_t Got; Ok && (Got = std::fread(Buffer, 1, sizeof Buffer, Body)) > 0;)
            Ok = Out.Write(std::string_view(Buffer, Got));
        Ok = Ok && !std::ferror(Body) && Out.Write(Tail);
        // Reached with Ok true only after head, body and tail were all written, so a cut-off
        // report is never completed.
        return Ok && Out.Finish() == TSaveResult::Saved;
    }
    const std::string& FileName() const { return Name; }

private:
    std::string Name;
    TFileReplacement Out;
    std::FILE* Body = nullptr;
    bool Failed = false;
};

// True means the problem has been printed and the caller must stop, since Read.Task holds nothing.
// A problem without a line number gets the file name in front.
bool ReportTaskProblem(const TConsole& Console, const std::string& TaskFile, const TTaskRead& Read) {
    if (Read.Task) return false;
    const std::string Message = Read.Problem.Message([&](const std::string& Key) { return Console.Text(Key); });
    if (Read.Problem.Line > 0)
        std::fprintf(stderr, "%s\n", Message.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", TaskFile.c_str(), Message.c_str());
    return true;
}

void PutRaw(const std::string& Bytes) { std::fwrite(Bytes.data(), 1, Bytes.size(), stdout); }

}  // namespace

// A task given as a machine has no expression, so the notation line appears only when MachineBytes
// is empty.
int RunTaskCheck(const TConsole& Console, const std::string& TaskFile) {
    const TTaskRead Read = LoadTaskFile(TaskFile);
    if (ReportTaskProblem(Console, TaskFile, Read)) return esFailure;
    const TTask& Task = *Read.Task;
    PutRaw(Task.Title + ": " + std::to_string(Task.ReferenceStates()) + " states, alphabet " + SymbolsText(Task.Alphabet) +
           "\n");
    // How the expression was read, since "+" means one thing in textbooks
    // and another in programs.
    if (Task.MachineBytes.empty())
        std::fputs(Task.PlusUnion ? "regex notation: + is union (plus-union: yes)\n"
                                  : "regex notation: + is one or more, | is union (plus-union: yes makes + union)\n",
                   stdout);
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}

int RunGradeTask(const TConsole& Console, const std::string& TaskFile, const std::vector<std::string>& Submissions,
                 const TTaskGradeOptions& Options) {
    const TTaskRead Read = LoadTaskFile(TaskFile);
    if (ReportTaskProblem(Console, TaskFile, Read)) return esFailure;
    const TTaskGrader Grader(*Read.Task);
    const TTask& Task = *Read.Task;

    TReportFile JUnit(Options.JUnitFile), Csv(Options.CsvFile);
    // Tested before any grading, so a report name that cannot be written fails at once and not
    // after a long run.
    for (const TReportFile* Report : {&JUnit, &Csv})
        if (Report->Wanted() && !Report->Opened()) {
            std::fprintf(stderr, "vostrel-cli: the report %s could not be written\n", Report->FileName().c_str());
            return esFailure;
        }
    // The header row depends on no result, so it opens the body and Finish later gets an empty
    // head.
    Csv.Put("file,verdict,score,counterexample,wrong,hint\r\n");

    const std::size_t Count = Submissions.size();
    TInOrder<TGraded> Results;
    std::atomic<std::size_t> NextIndex{0};
    auto Grade = [&](std::size_t i) { Results.Put(i, GradeFile(Console, Grader, Submissions[i])); };
    std::vector<std::thread> Helpers;
    // The calling thread is one of the jobs, so 4 jobs start 3 helpers. Count caps the number:
    // with 2 submissions 1 helper is started.
    const unsigned Jobs = static_cast<unsigned>(std::min<std::size_t>(std::max(Options.Jobs, 1u), Count));
    try {
        for (unsigned t = 1; t < Jobs; ++t)
            Helpers.emplace_back([&] {
                // fetch_add gives each index to one thread, so no submission is graded twice. A
                // thread stops at its first index that is not below Count.
                for (std::size_t i; (i = NextIndex.fetch_add(1)) < Count;) Grade(i);
            });
    } catch (const std::system_error&) {
        // Fewer threads than asked for; those started share the work.
    }

    std::size_t Tally[3] = {0, 0, 0};
    double ScoreSum = 0.0;
    std::size_t Printed = 0;
    const std::string Suite = XmlAttribute(Task.Title);
    auto PrintReady = [&] {
        for (TGraded& R : Results.TakeReady()) {
            // The name fits the grade only because results are taken in index order without gaps,
            // so a finished grade may wait for a slower one before it.
            const std::string& File = Submissions[Printed];
            for (const auto& [Caption, Message] : R.Warnings) {
                std::fwrite(File.data(), 1, File.size(), stderr);
                std::fprintf(stderr, ": %s: %s\n", Console.Text(Caption).c_str(), Console.Text(Message).c_str());
            }
            const TTaskGrade& G = R.Grade;
            // The verdict's numeric value is the index, and the totals below read 0 as equivalent,
            // 1 as different and 2 as unusable, so the enumeration must keep that order.
            ++Tally[static_cast<int>(G.Verdict)];
            ScoreSum += G.Score;
            const std::string Said = Feedback(G, Task);
            if (Options.Json)
                PutRaw((Printed == 0 ? "" : ",") + JsonRecord(File, G));
            else
                PutRaw(File + ": " + Said + "\n");
            // Each submission becomes one testcase. A different one holds a failure and an
            // unusable one an error, which keeps the body in step with the counts in the head.
            std::string Case = "    <testcase classname=\"" + Suite + "\" name=\"" + XmlAttribute(File) + "\">";
            if (G.Verdict == TTaskVerdict::Equivalent)
                Case += "<system-out>" + XmlAttribute(Said) + "</system-out>";
            else
                Case += std::string(G.Verdict == TTaskVerdict::Different ? "<failure type=\"different\"" : "<error type=\"unusable\"") +
                        " message=\"" + XmlAttribute(Said) + "\"/>";
            JUnit.Put(Case + "</testcase>\n");
            Csv.Put(CsvRecord(File, G));
            ++Printed;
        }
    };
    if (Options.Json) std::fputc('[', stdout);
    // The calling thread grades too and prints between its own submissions, so results appear
    // while the work goes on.
    for (std::size_t i; (i = NextIndex.fetch_add(1)) < Count;) {
        Grade(i);
        PrintReady();
    }
    // Helpers may still be grading when the indexes run out. Only after the join are all results
    // in, and the PrintReady that follows prints the rest before the totals are used.
    for (auto& Helper : Helpers) Helper.join();
    PrintReady();
    if (Options.Json) {
        std::fputs("]\n", stdout);
    } else {
        std::printf("%zu equivalent, %zu different, %zu unusable, mean score %.1f\n", Tally[0], Tally[1], Tally[2],
                    ScoreSum / static_cast<double>(Count));
    }

    bool Written = true;
    if (JUnit.Wanted()) {
        const std::string Counts = "tests=\"" + std::to_string(Count) + "\" failures=\"" + std::to_string(Tally[1]) +
                                   "\" errors=\"" + std::to_string(Tally[2]) + "\"";
        const std::string Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites " + Counts + ">\n  <testsuite name=\"" +
                                 Suite + "\" " + Counts + " skipped=\"0\">\n";
        // Finish stands before the && so that it runs whatever Written holds. The CSV line does
        // the same, so one failed report does not keep the other from being completed.
        Written = JUnit.Finish(Head, "  </testsuite>\n</testsuites>\n") && Written;
    }
    if (Csv.Wanted()) Written = Csv.Finish("", "") && Written;
    if (!Written) std::fprintf(stderr, "vostrel-cli: a report could not be written\n");
    if (std::fflush(stdout) != 0 || !Written) return esFailure;
    // Verdicts decide here, not scores: an equivalent submission that lost points for its number
    // of states still counts toward esSuccess.
    return Tally[0] == Count ? esSuccess : esRefused;
}
