// vostrel-cli: the machine files of the editor, used from the command line.
//   vostrel-cli test MACHINE.mch [SENTENCE ...]
//   vostrel-cli info [--json] MACHINE.mch
//   vostrel-cli check [--json] [--coverage] [--junit FILE] MACHINE.mch TESTS
//   vostrel-cli words [--json] [--refused] [--count N] MACHINE.mch
//   vostrel-cli equiv [--json] A.mch B.mch
//   vostrel-cli minimize IN.mch OUT.mch
//   vostrel-cli grade [--json] [--jobs N] REFERENCE.mch SUBMISSION.mch...
//   vostrel-cli grade --task TASK.task [--json] [--jobs N] [--junit FILE] [--csv FILE] SUBMISSION.mch...
//   vostrel-cli task check TASK.task
//   vostrel-cli convert [--scale N] [--transparent] [--look L] [--state-numbers] IN OUT
//   vostrel-cli regex [--alphabet SYMBOLS] [--plus-union] [--max-states N] EXPR OUT.mch
//   vostrel-cli to-regex [--plus-union] MACHINE.mch
//   vostrel-cli complement IN.mch OUT.mch
//   vostrel-cli combine union|intersection|difference|symmetric-difference A.mch B.mch OUT.mch
//   vostrel-cli --help
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/compare.h"
#include "cli/console.h"
#include "cli/conversions.h"
#include "cli/convert.h"
#include "cli/machine_info.h"
#include "cli/sentence_test.h"
#include "cli/suite_check.h"
#include "cli/task_commands.h"
#include "base/platform.h"

namespace {

const char* const Usage =
    "Usage:\n"
    "  vostrel-cli test MACHINE.mch [SENTENCE ...]\n"
    "      Tests each SENTENCE, or when none is given each line of standard input\n"
    "      (a trailing LF or CR LF removed; an empty line is the empty sentence).\n"
    "      Prints one line per sentence: accepted, refused or invalid (a symbol\n"
    "      outside the alphabet).\n"
    "      Exit status: 0 every sentence accepted, 1 some sentence refused or\n"
    "      invalid, 2 the machine could not be loaded or is incomplete.\n"
    "  vostrel-cli info [--json] MACHINE.mch\n"
    "      Prints the alphabet, the first-state arrow angle, completeness, the\n"
    "      states and the transitions; with --json as one JSON object.\n"
    "      Exit status: 0 loaded, 2 not loaded.\n"
    "  vostrel-cli check [--json] [--coverage] [--junit FILE] MACHINE.mch TESTS\n"
    "      Runs the test file TESTS (- for standard input) on a complete machine.\n"
    "      Its lines: \"+ SENTENCE\" expected accepted, \"- SENTENCE\" expected\n"
    "      refused, \"#\" a comment, empty lines skipped.\n"
    "      Prints \"line N: expected accepted|refused, got accepted|refused|invalid\"\n"
    "      for each failing test, then \"P passed, F failed\". With --coverage also\n"
    "      each transition no run takes, with the shortlex-least sentence taking it\n"
    "      or \"never taken\". --junit writes a JUnit XML report to FILE.\n"
    "      Exit status: 0 all passed, 1 some failed, 2 the machine unloadable or\n"
    "      incomplete, or the tests unreadable or malformed.\n"
    "  vostrel-cli words [--json] [--refused] [--count N] MACHINE.mch\n"
    "      Prints the first N (default 10) sentences over the alphabet that the\n"
    "      complete machine accepts (--refused: refuses), shortest first, then by\n"
    "      symbol code; one a line, or with --json as arrays of codes.\n"
    "      Exit status: 0, or 2 the machine unloadable or incomplete.\n"
    "  vostrel-cli equiv [--json] A.mch B.mch\n"
    "      Compares the languages of two complete machines over the union of their\n"
    "      alphabets (a symbol outside a machine's alphabet is refused by it).\n"
    "      Prints \"equivalent\", or \"different: SENTENCE (accepted by A|B)\" with\n"
    "      the shortlex-least sentence exactly one of them accepts.\n"
    "      Exit status: 0 equivalent, 1 different, 2 a machine unloadable or\n"
    "      incomplete.\n"
    "  vostrel-cli minimize IN.mch OUT.mch\n"
    "      Writes the minimal complete machine of IN's language to OUT: states no\n"
    "      run reaches dropped, states with the same future merged. Prints\n"
    "      \"N states -> M states\".\n"
    "      Exit status: 0 written, 2 IN unloadable or incomplete, or OUT not written.\n"
    "  vostrel-cli grade [--json] [--jobs N] REFERENCE.mch SUBMISSION.mch...\n"
    "      Compares each submission with the reference, on N threads (default: one\n"
    "      per core). One line per submission, in the order given:\n"
    "      \"FILE: equivalent\", \"FILE: different: SENTENCE (accepted by\n"
    "      submission|reference)\" or \"FILE: unusable: REASON\"; then\n"
    "      \"E equivalent, D different, U unusable\".\n"
    "      Exit status: 0 all equivalent, 1 otherwise, 2 the reference unusable.\n"
    "  vostrel-cli grade --task TASK.task [--json] [--jobs N] [--junit FILE] [--csv FILE]\n"
    "                    SUBMISSION.mch...\n"
    "      Grades each submission against an assignment: \"FILE: SCORE equivalent\",\n"
    "      \"FILE: SCORE different: SENTENCE (accepted by submission|reference); wrong\n"
    "      on W% up to length L\" with \"; hint: ...\" when one edit mends it, or\n"
    "      \"FILE: 0 unusable: REASON\"; then \"E equivalent, D different, U unusable,\n"
    "      mean score M\". --junit and --csv also write the results to FILE.\n"
    "      Exit status: 0 all equivalent, 1 otherwise, 2 the task malformed.\n"
    "  vostrel-cli task check TASK.task\n"
    "      Checks an assignment file and prints \"TITLE: M states, alphabet SYMBOLS\".\n"
    "      Exit status: 0 well formed, 2 malformed (\"line N: WHAT\").\n"
    "  vostrel-cli convert [--scale 1|2|4] [--transparent] [--look classic|modern|dark]\n"
    "                      [--state-numbers] IN OUT\n"
    "      Converts the machine file IN (.mch, or .jff: a finite automaton in XML,\n"
    "      a nondeterministic one made deterministic) to OUT, in the format its\n"
    "      ending names: .mch, .jff, .dot (Graphviz), .tex (TikZ picture for\n"
    "      the automata library), .svg, .png or .pdf (the machine's drawing,\n"
    "      cropped, labels with symbol ranges). --scale sets the PNG's pixels\n"
    "      per unit (default 1); --transparent leaves the pictures' background\n"
    "      transparent. --look draws the pictures in the window's Classic\n"
    "      (default), Modern or Dark look; --state-numbers writes q0, q1, ...\n"
    "      in the states. OUT is replaced whole or left as it was.\n"
    "      Exit status: 0 written, 2 otherwise (a message on standard error).\n"
    "  vostrel-cli regex [--alphabet SYMBOLS] [--plus-union] [--max-states N] EXPR OUT.mch\n"
    "      Writes the minimal complete machine of the regular expression EXPR's\n"
    "      language over SYMBOLS (ranges allowed: \"a-z0-9\"; default: the symbols\n"
    "      EXPR names) and prints \"M states\". Syntax: | union, * + ? {m} {m,}\n"
    "      {m,n} repetition, ( ) grouping, [a-c] [^ab] classes, . any symbol,\n"
    "      \\B the byte B, () or \u03b5 the empty sentence, [] or \u2205 nothing;\n"
    "      with --plus-union + is union. At most N states (default 100000).\n"
    "      Exit status: 0 written, 2 EXPR malformed (\"position P: WHAT\"), too\n"
    "      many states, or OUT not written.\n"
    "  vostrel-cli to-regex [--plus-union] MACHINE.mch\n"
    "      Prints a regular expression of the complete machine's language.\n"
    "      Exit status: 0, 2 unloadable or incomplete, or the expression too long.\n"
    "  vostrel-cli complement IN.mch OUT.mch\n"
    "  vostrel-cli combine union|intersection|difference|symmetric-difference\n"
    "                      A.mch B.mch OUT.mch\n"
    "      Write the minimal complete machine of IN's complement, or of A op B\n"
    "      over the union of the alphabets (difference: A minus B), and print\n"
    "      \"M states\". Exit status: 0 written, 2 a machine unloadable or\n"
    "      incomplete, or OUT not written.\n"
    "  vostrel-cli --help\n"
    "      Prints this text.\n";

// One line: a mistyped command or option is seen at once, and the whole
// text is one option away.
int UsageError(const char* Problem) {
    std::fprintf(stderr, "vostrel-cli: %s; see vostrel-cli --help\n", Problem);
    return esFailure;
}

// The translated message, in place of the exception's bare name; the
// English words when even the texts cannot be read any more.
int NotEnoughMemory(const char* Argv0) {
    std::string Text = "not enough memory";
    try {
        Text = TConsole(Argv0).Text("not_enough_memory");
    } catch (...) {
    }
    std::fprintf(stderr, "vostrel-cli: %s\n", Text.c_str());
    return esFailure;
}

#ifndef VOSTREL_CLI_CONVERTER
// Pictures and the other tools' formats need Qt, which no other command
// does: convert runs as vostrel-cli-convert beside this program, built from
// the same sources and given the same arguments, so that every other command
// starts without loading Qt.
int RunConverter(char** argv) {
    const std::string Program = ExecutableFolder(argv[0]) + "vostrel-cli-convert";
    std::fflush(stdout);
    std::fflush(stderr);
    Platform::RunInstead(Program, argv);
    std::fprintf(stderr, "vostrel-cli: the converter %s could not be started\n", Program.c_str());
    return esFailure;
}
#endif

bool ParseCount(std::string_view Text, std::uint64_t& Count) {
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Count);
    return Error == std::errc() && End == Text.data() + Text.size();
}

bool ParseJobs(std::string_view Text, unsigned& Jobs) {
    unsigned Value = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc() || End != Text.data() + Text.size() || Value < 1 || Value > 1024) return false;
    Jobs = Value;
    return true;
}

int RunTest(const TConsole& Console, const std::string& FileName, const std::vector<std::string_view>& Sentences) {
    auto Machine = Console.LoadMachine(FileName);
    if (!Machine) return esFailure;
    if (!Machine->IsComplete()) {
        Console.Error("machine_determine_sentence_caption", "machine_determine_sentence_error_incomplete");
        return esFailure;
    }
    TSentenceChecker Checker(std::move(Machine));

    std::vector<char> OutputBuffer(1 << 16);
    std::setvbuf(stdout, OutputBuffer.data(), _IOFBF, OutputBuffer.size());
    bool AllAccepted = true;
    if (Sentences.empty()) {
        AllAccepted = TestLines(Checker, STDIN_FILENO);
    } else {
        for (std::string_view Sentence : Sentences) {
            Checker.Begin();
            Checker.Feed(Sentence);
            TSentenceVerdict Verdict = Checker.End();
            AllAccepted = AllAccepted && Verdict == TSentenceVerdict::Accepted;
            std::puts(VerdictText(Verdict));
        }
    }
    bool Written = std::fflush(stdout) == 0;
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // the buffer goes out of scope
    if (!Written) return esFailure;
    return AllAccepted ? esSuccess : esRefused;
}

int RunInfo(const TConsole& Console, const std::string& FileName, bool Json) {
    auto Machine = Console.LoadMachine(FileName);
    if (!Machine) return esFailure;
    if (Json)
        PrintMachineJson(*Machine, stdout);
    else
        PrintMachineText(*Machine, stdout);
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}

int RunConversionCommand(const TConsole& Console, const std::vector<std::string_view>& Args) {
    const std::string_view Command = Args[0];
    if (Command == "complement") {
        if (Args.size() != 3) return UsageError("complement takes an input and an output machine file");
        return RunComplement(Console, std::string(Args[1]), std::string(Args[2]));
    }
    if (Command == "combine") {
        static const std::pair<std::string_view, TSetOperation> Operations[] = {
            {"union", TSetOperation::Union},
            {"intersection", TSetOperation::Intersection},
            {"difference", TSetOperation::Difference},
            {"symmetric-difference", TSetOperation::SymmetricDifference}};
        if (Args.size() != 5) return UsageError("combine takes an operation, two machine files and an output file");
        for (const auto& [Name, Operation] : Operations)
            if (Args[1] == Name)
                return RunCombine(Console, Operation, std::string(Args[2]), std::string(Args[3]), std::string(Args[4]));
        return UsageError("combine takes union, intersection, difference or symmetric-difference");
    }
    bool PlusUnion = false;
    TRegexCommand Regex;
    std::size_t i = 1;
    for (; i < Args.size() && Args[i].starts_with("--"); ++i) {
        if (Args[i] == "--plus-union") {
            PlusUnion = true;
        } else if (Command == "regex" && Args[i] == "--alphabet" && i + 1 < Args.size()) {
            Regex.Alphabet = std::string(Args[++i]);
        } else if (Command == "regex" && Args[i] == "--max-states" && i + 1 < Args.size()) {
            std::uint64_t Count = 0;
            if (!ParseCount(Args[++i], Count) || Count < 1) return UsageError("--max-states takes a whole number from 1");
            Regex.MaxStates = static_cast<std::size_t>(Count);
        } else {
            std::string Problem = "unknown option '" + std::string(Args[i]) + "'";
            return UsageError(Problem.c_str());
        }
    }
    if (Command == "to-regex") {
        if (Args.size() - i != 1) return UsageError("to-regex takes [--plus-union] and one machine file");
        return RunToRegex(Console, std::string(Args[i]), PlusUnion);
    }
    if (Args.size() - i != 2) return UsageError("regex takes an expression and an output machine file");
    Regex.PlusUnion = PlusUnion;
    Regex.Expression = std::string(Args[i]);
    Regex.Out = std::string(Args[i + 1]);
    return RunRegex(Console, Regex);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> Args(argv + 1, argv + argc);
    if (Args.empty()) {
        std::fprintf(stderr, "vostrel-cli: no command given\n%s", Usage);
        return esFailure;
    }
    std::string_view Command = Args[0];
    if (Command == "--help" || Command == "-h" || Command == "help") {
        std::fputs(Usage, stdout);
        return esSuccess;
    }
    try {
        TConsole Console(argv[0]);
        if (Command == "test") {
            if (Args.size() < 2) return UsageError("test needs a machine file");
            return RunTest(Console, std::string(Args[1]), {Args.begin() + 2, Args.end()});
        }
        if (Command == "info") {
            bool Json = Args.size() == 3 && Args[1] == "--json";
            if (Args.size() != 2 && !Json) return UsageError("info takes [--json] and one machine file");
            return RunInfo(Console, std::string(Args.back()), Json);
        }
        if (Command == "check") {
            TCheckOptions Options;
            std::size_t i = 1;
            for (; i < Args.size() && Args[i].starts_with("--"); ++i) {
                if (Args[i] == "--json") {
                    Options.Json = true;
                } else if (Args[i] == "--coverage") {
                    Options.Coverage = true;
                } else if (Args[i] == "--junit" && i + 1 < Args.size()) {
                    Options.JUnitFile = Args[++i];
                } else {
                    std::string Problem = "unknown option '" + std::string(Args[i]) + "'";
                    return UsageError(Problem.c_str());
                }
            }
            if (Args.size() - i != 2) return UsageError("check takes a machine file and a test file");
            return RunCheck(Console, std::string(Args[i]), std::string(Args[i + 1]), Options);
        }
        if (Command == "words") {
            bool Json = false, Refused = false;
            std::uint64_t Count = 10;
            std::size_t i = 1;
            for (; i < Args.size() && Args[i].starts_with("--"); ++i) {
                if (Args[i] == "--json") {
                    Json = true;
                } else if (Args[i] == "--refused") {
                    Refused = true;
                } else if (Args[i] == "--count" && i + 1 < Args.size()) {
                    if (!ParseCount(Args[++i], Count)) return UsageError("--count takes a whole number");
                } else {
                    std::string Problem = "unknown option '" + std::string(Args[i]) + "'";
                    return UsageError(Problem.c_str());
                }
            }
            if (Args.size() - i != 1) return UsageError("words takes one machine file");
            return RunWords(Console, std::string(Args[i]), Json, Refused, Count);
        }
        if (Command == "task") {
            if (Args.size() != 3 || Args[1] != "check") return UsageError("task takes check and one task file");
            return RunTaskCheck(Console, std::string(Args[2]));
        }
        if (Command == "equiv" || Command == "grade") {
            bool Json = false;
            unsigned Jobs = std::max(1u, std::thread::hardware_concurrency());
            std::string TaskFile;
            TTaskGradeOptions TaskOptions;
            std::size_t i = 1;
            for (; i < Args.size() && Args[i].starts_with("--"); ++i) {
                const bool Grade = Command == "grade", Value = i + 1 < Args.size();
                if (Args[i] == "--json") {
                    Json = true;
                } else if (Grade && Args[i] == "--jobs" && Value) {
                    if (!ParseJobs(Args[++i], Jobs)) return UsageError("--jobs takes a number from 1 to 1024");
                } else if (Grade && Args[i] == "--task" && Value) {
                    TaskFile = Args[++i];
                } else if (Grade && Args[i] == "--junit" && Value) {
                    TaskOptions.JUnitFile = Args[++i];
                } else if (Grade && Args[i] == "--csv" && Value) {
                    TaskOptions.CsvFile = Args[++i];
                } else {
                    std::string Problem = "unknown option '" + std::string(Args[i]) + "'";
                    return UsageError(Problem.c_str());
                }
            }
            std::vector<std::string> Files(Args.begin() + i, Args.end());
            if (Command == "equiv") {
                if (Files.size() != 2) return UsageError("equiv takes [--json] and two machine files");
                return RunEquiv(Console, Files[0], Files[1], Json);
            }
            if (!TaskFile.empty()) {
                if (Files.empty()) return UsageError("grade --task takes at least one submission");
                TaskOptions.Json = Json;
                TaskOptions.Jobs = Jobs;
                return RunGradeTask(Console, TaskFile, Files, TaskOptions);
            }
            if (!TaskOptions.JUnitFile.empty() || !TaskOptions.CsvFile.empty())
                return UsageError("--junit and --csv go with --task");
            if (Files.size() < 2) return UsageError("grade takes a reference and at least one submission");
            return RunGrade(Console, Files[0], {Files.begin() + 1, Files.end()}, Json, Jobs);
        }
        if (Command == "convert") {
            TConvertOptions Options;
            std::size_t i = 1;
            for (; i < Args.size() && Args[i].starts_with("--"); ++i) {
                if (Args[i] == "--transparent") {
                    Options.Transparent = true;
                } else if (Args[i] == "--state-numbers") {
                    Options.StateNumbers = true;
                } else if (Args[i] == "--look" && i + 1 < Args.size()) {
                    const std::string_view Look = Args[++i];
                    if (Look != "classic" && Look != "modern" && Look != "dark")
                        return UsageError("--look takes classic, modern or dark");
                    Options.Look = Look == "classic" ? 0 : Look == "modern" ? 1 : 2;
                } else if (Args[i] == "--scale" && i + 1 < Args.size()) {
                    const std::string_view Scale = Args[++i];
                    if (Scale != "1" && Scale != "2" && Scale != "4") return UsageError("--scale takes 1, 2 or 4");
                    Options.Scale = Scale[0] - '0';
                } else {
                    std::string Problem = "unknown option '" + std::string(Args[i]) + "'";
                    return UsageError(Problem.c_str());
                }
            }
            if (Args.size() - i != 2) return UsageError("convert takes an input and an output file");
#ifdef VOSTREL_CLI_CONVERTER
            return RunConvert(Console, argv[0], std::string(Args[i]), std::string(Args[i + 1]), Options);
#else
            return RunConverter(argv);
#endif
        }
        if (Command == "regex" || Command == "to-regex" || Command == "complement" || Command == "combine")
            return RunConversionCommand(Console, Args);
        if (Command == "minimize") {
            if (Args.size() != 3) return UsageError("minimize takes an input and an output machine file");
            return RunMinimize(Console, std::string(Args[1]), std::string(Args[2]));
        }
    } catch (const std::bad_alloc&) {
        return NotEnoughMemory(argv[0]);
    } catch (const std::length_error&) {
        return NotEnoughMemory(argv[0]);
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "vostrel-cli: %s\n", Error.what());
        return esFailure;
    }
    std::string Problem = "unknown command '" + std::string(Command) + "'";
    return UsageError(Problem.c_str());
}
