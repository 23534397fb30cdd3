/*
 * Runs a test suite against a machine, reporting as text or JSON and, when asked, as a JUnit file;
 * a second command prints sentences the machine accepts or refuses. RunCheck loads the machine,
 * then the suite, and runs a deterministic machine on a table and a nondeterministic one over sets
 * of states; both ways yield the same TSuiteRun. Its verdicts are parallel to the suite's tests
 * and its taken marks to the machine's transitions, so reports and coverage lists find their data
 * by index. Standard output is flushed before the JUnit file is written.
 */
#include "cli/suite_check.h"
#include "model/nfa.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cli/report_text.h"
#include "base/platform.h"
#include "model/file_saving.h"
#include "model/language_words.h"
#include "model/run_table.h"
#include "model/test_coverage.h"
#include "model/test_suite.h"

namespace {

// Standard input whole, within the size a test file may have.
TTestSuiteRead ReadStandardInput() {
    TTestSuiteRead Failed;
    std::string Bytes;
    std::vector<char> Block(1 << 16);
    for (;;) {
        const std::int64_t Got = Platform::ReadDescriptor(Platform::StandardInput, Block.data(), Block.size());
        if (Got < 0) {
            Failed.Key = "test_file_error_read";
            return Failed;
        }
        if (Got == 0) break;
        // The limit is tested before appending, so Bytes never grows past MaxTestFileSize and
        // endless input is given up within one block of it. A total of exactly the limit is still
        // taken.
        if (Bytes.size() + static_cast<std::size_t>(Got) > MaxTestFileSize) {
            Failed.Key = "test_file_error_too_large";
            return Failed;
        }
        Bytes.append(Block.data(), static_cast<std::size_t>(Got));
    }
    return ReadTestSuite(Bytes);
}

// Anything but Accepted reads "refused", an undecided expectation included, so callers skip
// undecided tests first.
const char* ExpectedText(TExpectedVerdict Expected) {
    return Expected == TExpectedVerdict::Accepted ? "accepted" : "refused";
}

const char* VerdictText(TRunVerdict Verdict) {
    switch (Verdict) {
        case TRunVerdict::Accepted: return "accepted";
        case TRunVerdict::Refused: return "refused";
        case TRunVerdict::Invalid: break;
    }
    return "invalid";
}

// Writes by length, so a sentence holding a zero byte comes out whole, where printf's %s would
// stop at it.
void PutRaw(std::string_view Bytes) { std::fwrite(Bytes.data(), 1, Bytes.size(), stdout); }

// One testcase per test line (those with an expected verdict), handed to
// Put in pieces of some 64 KB as it is made: a suite of millions of tests
// makes a report many times the size of its file, which is never held whole.
bool WriteJUnitReport(const TPiecePut& Put, const std::string& TestsFile, const TTestSuite& Suite, const TSuiteRun& Run) {
    const std::string SuiteName = XmlAttribute(TestsFile == "-" ? "standard input" : TestsFile);
    // Undecided lines are in neither count and the loop below skips them too, so the total matches
    // the testcase elements written. With 7 passed and 2 failed it gives tests="9" failures="2".
    const std::string Counts =
        "tests=\"" + std::to_string(Run.Passed + Run.Failed) + "\" failures=\"" + std::to_string(Run.Failed) + "\"";
    std::string Xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Xml += "<testsuites " + Counts + " errors=\"0\">\n";
    Xml += "  <testsuite name=\"" + SuiteName + "\" " + Counts + " errors=\"0\" skipped=\"0\">\n";
    const TTestList& Tests = Suite.Tests;
    std::string Line;
    for (std::size_t i = 0; i < Tests.size(); ++i) {
        const TExpectedVerdict Expected = Tests.Expected(i);
        if (Expected == TExpectedVerdict::Undecided) continue;
        Line = Expected == TExpectedVerdict::Accepted ? "+" : "-";
        // The name shows the test as a line of its own: an accepted "ab" becomes "+ ab", and the
        // empty sentence a bare "+" with no trailing space.
        if (const std::string_view Sentence = Tests.Sentence(i); !Sentence.empty()) {
            Line += ' ';
            Line += Sentence;
        }
        Xml += "    <testcase classname=\"" + SuiteName + "\" name=\"line " + std::to_string(Tests.Line(i)) + ": " +
               XmlAttribute(Line) + "\"";
        // Verdicts has an entry for undecided tests too, so it is indexed by i and not by the
        // number of testcases written so far.
        if (IsPass(Expected, Run.Verdicts[i])) {
            Xml += "/>\n";
        } else {
            Xml += ">\n      <failure type=\"verdict\" message=\"expected " + std::string(ExpectedText(Expected)) +
                   ", got " + VerdictText(Run.Verdicts[i]) + "\"/>\n    </testcase>\n";
        }
        // The size is looked at between testcases, so a piece may pass 65536 bytes by part of one
        // testcase. A false from Put ends the report at once and is passed on to the caller.
        if (Xml.size() >= (1 << 16)) {
            if (!Put(Xml)) return false;
            Xml.clear();
        }
    }
    Xml += "  </testsuite>\n</testsuites>\n";
    return Put(Xml);
}

// A transition that no test took; Source and Target are positions in Machine.States. Takeable must
// be read before Suggestion, because UncoveredPaths stores an empty string when there is no
// sentence.
struct TUncovered {
    int Transition;
    int Source, Target;
    bool Takeable;
    std::string Suggestion;
};

std::vector<TUncovered> UncoveredTransitions(const TMachine& Machine, const TCoverageTable& Table,
                                             const TSuiteRun& Run) {
    std::vector<TUncovered> List;
    const int Count = Table.TransitionCount();
    const TTransitionSentences Sentences(Table);
    // Transitions point at their states while the report gives positions, so the addresses are
    // mapped once instead of searching States for each transition.
    std::unordered_map<const TState*, int> StateIndex;
    for (std::size_t i = 0; i < Machine.States.size(); ++i) StateIndex.emplace(Machine.States[i].get(), static_cast<int>(i));
    // A pointer that is not among the machine's states gives -1, and the map is left unchanged.
    auto IndexOf = [&](const TState* S) {
        auto It = StateIndex.find(S);
        return It == StateIndex.end() ? -1 : It->second;
    };
    for (int t = 0; t < Count; ++t) {
        if (Run.TransitionTaken[t]) continue;
        // The table's transition number serves directly as an index into Machine.Transitions, so
        // both must keep the same order.
        const TTransition& E = *Machine.Transitions[t];
        List.push_back({t, IndexOf(E.Source), IndexOf(E.Target), Sentences.CanBeTaken(t), Sentences.SentenceFor(t)});
    }
    return List;
}

// A nondeterministic machine's run of the suite: each sentence over sets of
// states, and the transitions some path of it takes.
TSuiteRun RunNondeterministic(const TMachine& Machine, const TTestSuite& Suite) {
    // Two automata are made from the machine: this one serves Stepper and MarkPathTransitions, the
    // other is handed to Runner.
    const TNfa Nfa = NfaOfMachine(Machine);
    TNfaRunner Runner{NfaOfMachine(Machine)};
    TSubsetStepper Stepper(Nfa);
    TSuiteRun Run;
    Run.TransitionTaken.assign(Machine.Transitions.size(), 0);
    for (const TTestCase& Test : Suite.Tests) {
        // One byte outside the alphabet makes the whole sentence Invalid. It is then neither run
        // nor marked, so it adds nothing to the coverage.
        bool Valid = true;
        for (unsigned char C : Test.Sentence) Valid = Valid && Machine.Alphabet.Contains(C);
        TRunVerdict Verdict = TRunVerdict::Invalid;
        if (Valid) {
            Verdict = Runner.Run(Test.Sentence) ? TRunVerdict::Accepted : TRunVerdict::Refused;
            MarkPathTransitions(Nfa, Test.Sentence, Run.TransitionTaken, Stepper);
        }
        // Stored before undecided tests are skipped, since they need their slot to keep Verdicts
        // parallel to the tests. The transitions they took count as covered, though they are
        // neither passed nor failed.
        Run.Verdicts.push_back(Verdict);
        if (!Test.IsDecided()) continue;
        (IsPass(Test.Expected, Verdict) ? Run.Passed : Run.Failed) += 1;
    }
    return Run;
}

// The counterpart of UncoveredTransitions for nondeterministic machines. PathSentences gives an
// optional sentence per transition, and one without a value becomes Takeable false.
std::vector<TUncovered> UncoveredPaths(const TMachine& Machine, const TSuiteRun& Run) {
    std::vector<TUncovered> List;
    const auto Sentences = PathSentences(NfaOfMachine(Machine), Machine.Transitions.size());
    std::unordered_map<const TState*, int> StateIndex;
    for (std::size_t i = 0; i < Machine.States.size(); ++i) StateIndex.emplace(Machine.States[i].get(), static_cast<int>(i));
    for (std::size_t t = 0; t < Machine.Transitions.size(); ++t) {
        if (Run.TransitionTaken[t]) continue;
        const TTransition& E = *Machine.Transitions[t];
        List.push_back({static_cast<int>(t), StateIndex[E.Source], StateIndex[E.Target], Sentences[t].has_value(),
                        Sentences[t].value_or(std::string())});
    }
    return List;
}

}  // namespace

// Returns esSuccess when no decided test failed, esRefused when one did, and esFailure when the
// machine, the suite or an output could not be read or written.
int RunCheck(const TConsole& Console, const std::string& MachineFile, const std::string& TestsFile,
             const TCheckOptions& Options) {
    auto Machine = Console.LoadCompleteMachine(MachineFile);
    if (!Machine) return esFailure;
    const TTestSuiteRead Read = TestsFile == "-" ? ReadStandardInput() : LoadTestSuiteFile(TestsFile);
    if (!Read.Ok) {
        std::fprintf(stderr, "%s: %s\n", Console.Text(TestFileLoadCaption).c_str(),
                     PutLineNumber(Console.Text(Read.Key), Read.Line).c_str());
        return esFailure;
    }
    const TTestSuite& Suite = Read.Suite;
    const TTestList& Tests = Suite.Tests;
    TSuiteRun Run;
    // Stays empty unless coverage was asked for, so the text output can loop over it without
    // looking at the option.
    std::vector<TUncovered> Uncovered;
    if (Machine->Nondeterministic) {
        Run = RunNondeterministic(*Machine, Suite);
        if (Options.Coverage) Uncovered = UncoveredPaths(*Machine, Run);
    } else {
        const TCoverageTable Table(*Machine);
        Run = RunTestSuite(Table, Suite, true);
        if (Options.Coverage) Uncovered = UncoveredTransitions(*Machine, Table, Run);
    }

    if (Options.Json) {
        std::printf("{\"passed\":%d,\"failed\":%d,\"failures\":[", Run.Passed, Run.Failed);
        // The comma depends on First and not on i, because passing and undecided tests are
        // skipped: if only tests 3 and 5 fail, test 3 must come without one.
        bool First = true;
        for (std::size_t i = 0; i < Tests.size(); ++i) {
            const TExpectedVerdict Expected = Tests.Expected(i);
            if (Expected == TExpectedVerdict::Undecided || IsPass(Expected, Run.Verdicts[i])) continue;
            std::printf("%s{\"line\":%d,\"expected\":\"%s\",\"got\":\"%s\"}", First ? "" : ",", Tests.Line(i),
                        ExpectedText(Expected), VerdictText(Run.Verdicts[i]));
            First = false;
        }
        std::fputs("]", stdout);
        // The member is left out when coverage was not asked for, so an empty array means that
        // each transition was taken.
        if (Options.Coverage) {
            std::fputs(",\"uncovered\":[", stdout);
            for (std::size_t i = 0; i < Uncovered.size(); ++i)
                std::printf("%s{\"transition\":%d,\"suggestion\":%s}", i ? "," : "", Uncovered[i].Transition,
                            Uncovered[i].Takeable ? CodeArray(Uncovered[i].Suggestion).c_str() : "null");
            std::fputs("]", stdout);
        }
        std::fputs("}\n", stdout);
    } else {
        for (std::size_t i = 0; i < Tests.size(); ++i) {
            const TExpectedVerdict Expected = Tests.Expected(i);
            if (Expected == TExpectedVerdict::Undecided || IsPass(Expected, Run.Verdicts[i])) continue;
            std::printf("line %d: expected %s, got %s\n", Tests.Line(i), ExpectedText(Expected),
                        VerdictText(Run.Verdicts[i]));
        }
        for (const TUncovered& U : Uncovered) {
            std::printf("uncovered transition %d (%d -> %d): ", U.Transition, U.Source, U.Target);
            if (U.Takeable)
                PutRaw(U.Suggestion);
            else
                std::fputs("never taken", stdout);
            std::fputc('\n', stdout);
        }
        std::printf("%d passed, %d failed\n", Run.Passed, Run.Failed);
    }
    // Buffered output may fail only when flushed, for instance on a full disk. Testing it here
    // means no JUnit file is written after the main output was lost.
    if (std::fflush(stdout) != 0) return esFailure;

    // A report that could not be written gives esFailure even when the tests passed, so a script
    // does not go on without its file.
    if (!Options.JUnitFile.empty() &&
        ReplaceFileContentsBy(Options.JUnitFile, [&](const TPiecePut& Put) {
            return WriteJUnitReport(Put, TestsFile, Suite, Run);
        }) != TSaveResult::Saved) {
        std::fprintf(stderr, "vostrel-cli: the JUnit report %s could not be written\n", Options.JUnitFile.c_str());
        return esFailure;
    }
    return Run.Failed == 0 ? esSuccess : esRefused;
}

// Text output is raw bytes, one sentence per line, so the empty sentence is a blank line and a
// sentence holding LF spans two. JSON output is unambiguous: "a" and "ab" give [[97],[97,98]].
int RunWords(const TConsole& Console, const std::string& MachineFile, bool Json, bool Refused, std::uint64_t Count) {
    auto Machine = Console.LoadCompleteMachine(MachineFile);
    if (!Machine) return esFailure;
    // A nondeterministic machine's language is its subset machine's.
    if (Machine->Nondeterministic) Machine = DeterministicMachine(*Machine);
    const TRunTable Table(*Machine, false);
    // The enumeration reads only the table, so the machine's memory is released before a run that
    // may be long. Machine is null from here on.
    Machine.reset();
    bool First = true;
    if (Json) std::fputc('[', stdout);
    EnumerateSentences(Table, !Refused, Count, [&](std::string_view Sentence) {
        if (Json) {
            if (!First) std::fputc(',', stdout);
            PutRaw(CodeArray(Sentence));
        } else {
            PutRaw(Sentence);
            std::fputc('\n', stdout);
        }
        First = false;
        // False stops the enumeration, so a broken output does not keep it working through a large
        // Count.
        return !std::ferror(stdout);
    });
    if (Json) std::fputs("]\n", stdout);
    // ferror is asked as well, because an earlier write may have failed although the last flush
    // succeeds.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? esSuccess : esFailure;
}
