/*
 * Reads and checks the arguments of each vostrel-cli command and hands the work to a Run function.
 * The table Commands ties a command's name to its help text and its handler; FindCliCommand
 * searches it and UsageText joins its texts, so a new row shows up in both. A handler first drains
 * the options through TArguments and only then reads the operands, because these are gathered as a
 * by-product of the search for options. It returns the exit status, and a mistake in the arguments
 * gives esFailure before any machine file is loaded.
 */
#include "cli/command_table.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "cli/compare.h"
#include "cli/conversions.h"
#include "cli/convert.h"
#include "cli/layout_command.h"
#include "cli/machine_info.h"
#include "cli/nondeterministic.h"
#include "cli/sentence_test.h"
#include "cli/suite_check.h"
#include "cli/task_commands.h"
#include "base/platform.h"

// Moves on from Next to the following option and puts the operands it passes into Kept, so the two
// may be mixed. For "check --json m.mch --junit out.xml t.txt" the first call returns --json; the
// second keeps m.mch and returns --junit; OptionValue then takes out.xml; the third call keeps
// t.txt and returns false. The operands are complete only after that false.
bool TArguments::NextOption(std::string_view& Option) {
    while (Next < Args.size()) {
        const std::string_view Arg = Args[Next++];
        // Only the first "--" is dropped: once Ended is set, a second one is kept like anything
        // else. In "test m.mch -- -a" this is what makes -a a sentence instead of an unknown
        // option.
        if (!Ended && Arg == "--") {
            Ended = true;
        } else if (!Ended && Arg.size() > 1 && Arg[0] == '-') {
            // The option comes back whole, dashes included and not split at "=". So "--count=5"
            // does not match "--count": a value has to be an argument of its own.
            Option = Arg;
            return true;
        } else {
            Kept.push_back(Arg);  // "-" alone is an operand: standard input
        }
    }
    return false;
}

// Call it right after NextOption has returned an option that takes a value. It consumes the next
// argument whatever that looks like: in "--junit --json" the report file is named --json. False
// means the arguments have run out, and Value is then left as it was.
bool TArguments::OptionValue(std::string_view& Value) {
    if (Next >= Args.size()) return false;
    Value = Args[Next++];
    return true;
}

// One line: a mistyped command or option is seen at once, and the whole
// text is one option away.
int UsageError(std::string_view Problem) {
    // A string_view need not end in a zero byte, so its length goes along as the precision of
    // %.*s, which printf expects as an int.
    std::fprintf(stderr, "vostrel-cli: %.*s; see vostrel-cli --help\n", static_cast<int>(Problem.size()),
                 Problem.data());
    // Returning the status lets a handler report the mistake and leave in a single return
    // statement.
    return esFailure;
}

// The joined string is a temporary, but it lives until the whole return expression has been
// evaluated, and by then UsageError has printed its view of it.
int UnknownOption(std::string_view Option) { return UsageError("unknown option '" + std::string(Option) + "'"); }

namespace {

// For the commands that take no option: every option is unknown.
int NoOptions(TArguments& Args) {
    std::string_view Option;
    // One call is enough: it either stops at the first option, which is already the error, or runs
    // to the end and so gathers the operands. A command without options needs the call for that
    // second effect too.
    if (Args.NextOption(Option)) return UnknownOption(Option);
    return esSuccess;
}

// The whole text must be digits. For an unsigned type from_chars accepts no sign, it skips no
// leading space, and it reports a number beyond 64 bits as an error; the comparison with End
// refuses a tail. "10k" stops at the k and gives false, yet Count is already 10 by then, so a
// caller must not use it after a false. Zero passes.
bool ParseCount(std::string_view Text, std::uint64_t& Count) {
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Count);
    return Error == std::errc() && End == Text.data() + Text.size();
}

bool ParseJobs(std::string_view Text, unsigned& Jobs) {
    // The number is read into a local first, so Jobs keeps its earlier value unless the text
    // passes every test. "0" and "1025" are valid numbers but fall to the range check.
    unsigned Value = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Error != std::errc() || End != Text.data() + Text.size() || Value < 1 || Value > 1024) return false;
    Jobs = Value;
    return true;
}

// Judges the given sentences, or the lines of standard input when the list is empty. One empty
// argument still makes a list of one, so it tests the empty sentence and standard input is not
// read.
int RunTest(const TConsole& Console, const std::string& FileName, const std::vector<std::string_view>& Sentences) {
    auto Machine = Console.LoadCompleteMachine(FileName);
    if (!Machine) return esFailure;
    // The machine is moved into the checker, so Machine must not be used below this line.
    TSentenceChecker Checker(std::move(Machine));

    // Verdicts collect in 64 KiB (1 << 16 bytes) and go out in blocks, which saves a write per
    // line. From here until the buffer is taken away again stdout points into this vector, so a
    // return added in between would leave it pointing at freed memory.
    std::vector<char> OutputBuffer(1 << 16);
    std::setvbuf(stdout, OutputBuffer.data(), _IOFBF, OutputBuffer.size());
    bool AllAccepted = true;
    if (Sentences.empty()) {
        AllAccepted = TestLines(Checker, Platform::StandardInput);
    } else {
        for (std::string_view Sentence : Sentences) {
            // Begin comes first for each sentence, so that one checker can serve them all in turn;
            // End gives the verdict on what was fed since.
            Checker.Begin();
            Checker.Feed(Sentence);
            TSentenceVerdict Verdict = Checker.End();
            // An invalid sentence counts against the result just as a refused one does. The
            // verdict was worked out above, so one failure does not keep the later sentences from
            // being judged and printed.
            AllAccepted = AllAccepted && Verdict == TSentenceVerdict::Accepted;
            std::puts(VerdictText(Verdict));
        }
    }
    // The flush must come before the buffer is taken away. Its result is kept because a write
    // error, such as a full disk, may show up only here.
    bool Written = std::fflush(stdout) == 0;
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // the buffer goes out of scope
    // Lost output outranks the verdicts: the caller gets esFailure even when every sentence was
    // accepted.
    if (!Written) return esFailure;
    return AllAccepted ? esSuccess : esRefused;
}

int RunInfo(const TConsole& Console, const std::string& FileName, bool Json) {
    // LoadMachine and not LoadCompleteMachine, as in RunTest: completeness is one of the things
    // info reports, so an incomplete machine must get through.
    auto Machine = Console.LoadMachine(FileName);
    if (!Machine) return esFailure;
    if (Json)
        PrintMachineJson(*Machine, stdout);
    else
        PrintMachineText(*Machine, stdout);
    // The status rests on the flush, so output that could not be written does not pass for
    // success.
    return std::fflush(stdout) == 0 ? esSuccess : esFailure;
}

int Test(const TConsole& Console, TArguments& Args) {
    if (const int Status = NoOptions(Args); Status != esSuccess) return Status;
    const std::vector<std::string_view>& All = Args.Operands();
    if (All.empty()) return UsageError("test needs a machine file");
    // The first operand is the machine and the rest are the sentences. For "test m.mch" the second
    // list is empty, which sends RunTest to standard input.
    return RunTest(Console, std::string(All[0]), {All.begin() + 1, All.end()});
}

int Info(const TConsole& Console, TArguments& Args) {
    bool Json = false;
    std::string_view Option;
    while (Args.NextOption(Option)) {
        if (Option != "--json") return UnknownOption(Option);
        Json = true;
    }
    const std::vector<std::string_view>& Files = Args.Operands();
    // The count is checked after the loop, since a file may stand before or after --json. Extra
    // files are an error and are not silently ignored.
    if (Files.size() != 1) return UsageError("info takes [--json] and one machine file");
    return RunInfo(Console, std::string(Files[0]), Json);
}

int Check(const TConsole& Console, TArguments& Args) {
    TCheckOptions Options;
    std::string_view Option, Value;
    while (Args.NextOption(Option)) {
        // For an option with a value the order around && matters: OptionValue consumes an
        // argument, so it may run only once the name has matched. When no value is left, the test
        // fails and the chain ends in UnknownOption, which names the option.
        if (Option == "--json")
            Options.Json = true;
        else if (Option == "--coverage")
            Options.Coverage = true;
        else if (Option == "--junit" && Args.OptionValue(Value))
            Options.JUnitFile = Value;
        else
            return UnknownOption(Option);
    }
    const std::vector<std::string_view>& Files = Args.Operands();
    if (Files.size() != 2) return UsageError("check takes a machine file and a test file");
    return RunCheck(Console, std::string(Files[0]), std::string(Files[1]), Options);
}

int Words(const TConsole& Console, TArguments& Args) {
    bool Json = false, Refused = false;
    // The help text for words also states this default of 10, so the two have to change together.
    std::uint64_t Count = 10;
    std::string_view Option, Value;
    while (Args.NextOption(Option)) {
        if (Option == "--json") {
            Json = true;
        } else if (Option == "--refused") {
            Refused = true;
        } else if (Option == "--count" && Args.OptionValue(Value)) {
            // ParseCount may have changed Count even when it fails, which does no harm because the
            // command ends here.
            if (!ParseCount(Value, Count)) return UsageError("--count takes a whole number");
        } else {
            return UnknownOption(Option);
        }
    }
    const std::vector<std::string_view>& Files = Args.Operands();
    if (Files.size() != 1) return UsageError("words takes one machine file");
    return RunWords(Console, std::string(Files[0]), Json, Refused, Count);
}

int Equiv(const TConsole& Console, TArguments& Args) {
    bool Json = false;
    std::string_view Option;
    while (Args.NextOption(Option)) {
        if (Option != "--json") return UnknownOption(Option);
        Json = true;
    }
    const std::vector<std::string_view>& Files = Args.Operands();
    if (Files.size() != 2) return UsageError("equiv takes [--json] and two machine files");
    return RunEquiv(Console, std::string(Files[0]), std::string(Files[1]), Json);
}

// Reads the options of a command whose only option is the flag Name.
int OnlyFlag(TArguments& Args, std::string_view Name, bool& Given) {
    // Given is set but never cleared, so the caller has to start it at false. Once this returns
    // esSuccess the operands are complete.
    std::string_view Option;
    while (Args.NextOption(Option)) {
        if (Option != Name) return UnknownOption(Option);
        Given = true;
    }
    return esSuccess;
}

int Minimize(const TConsole& Console, TArguments& Args) {
    bool Steps = false;
    if (const int Status = OnlyFlag(Args, "--steps", Steps); Status != esSuccess) return Status;
    const std::vector<std::string_view>& Files = Args.Operands();
    if (Files.size() != 2) return UsageError("minimize takes an input and an output machine file");
    // The table of pairs has a run function of its own, while Determinise passes its flag on to a
    // single one.
    if (Steps) return RunMinimizeSteps(Console, std::string(Files[0]), std::string(Files[1]));
    return RunMinimize(Console, std::string(Files[0]), std::string(Files[1]));
}

int Determinise(const TConsole& Console, TArguments& Args) {
    bool Steps = false;
    if (const int Status = OnlyFlag(Args, "--steps", Steps); Status != esSuccess) return Status;
    const std::vector<std::string_view>& Files = Args.Operands();
    if (Files.size() != 2) return UsageError("determinise takes an input and an output machine file");
    return RunDeterminise(Console, std::string(Files[0]), std::string(Files[1]), Steps);
}

// grade REFERENCE SUBMISSION... or grade --task TASK SUBMISSION...
int Grade(const TConsole& Console, TArguments& Args) {
    bool Json = false;
    // hardware_concurrency may return 0 when the number of cores is not known; max turns that into
    // one thread.
    unsigned Jobs = std::max(1u, std::thread::hardware_concurrency());
    // An empty name stands for "no --task" and decides below which of the two forms runs.
    std::string TaskFile;
    TTaskGradeOptions TaskOptions;
    std::string_view Option, Value;
    while (Args.NextOption(Option)) {
        if (Option == "--json") {
            Json = true;
        } else if (Option == "--jobs" && Args.OptionValue(Value)) {
            if (!ParseJobs(Value, Jobs)) return UsageError("--jobs takes a number from 1 to 1024");
        } else if (Option == "--task" && Args.OptionValue(Value)) {
            TaskFile = Value;
        } else if (Option == "--junit" && Args.OptionValue(Value)) {
            TaskOptions.JUnitFile = Value;
        } else if (Option == "--csv" && Args.OptionValue(Value)) {
            TaskOptions.CsvFile = Value;
        } else {
            return UnknownOption(Option);
        }
    }
    const std::vector<std::string_view>& Rest = Args.Operands();
    const std::vector<std::string> Files(Rest.begin(), Rest.end());
    // The form can be chosen only after the loop, because --task may come after the other options
    // or after the submissions. With a task all operands are submissions; without one the first is
    // the reference.
    if (!TaskFile.empty()) {
        if (Files.empty()) return UsageError("grade --task takes at least one submission");
        // Both forms take --json and --jobs, so these wait in locals and are copied only when the
        // task form is chosen.
        TaskOptions.Json = Json;
        TaskOptions.Jobs = Jobs;
        return RunGradeTask(Console, TaskFile, Files, TaskOptions);
    }
    // RunGrade has no parameter for these files, so the options are refused here instead of being
    // dropped without a word.
    if (!TaskOptions.JUnitFile.empty() || !TaskOptions.CsvFile.empty())
        return UsageError("--junit and --csv go with --task");
    // At least two files also means that the list built from begin() + 1 below holds one
    // submission or more.
    if (Files.size() < 2) return UsageError("grade takes a reference and at least one submission");
    return RunGrade(Console, Files[0], {Files.begin() + 1, Files.end()}, Json, Jobs);
}

int Task(const TConsole& Console, TArguments& Args) {
    if (const int Status = NoOptions(Args); Status != esSuccess) return Status;
    const std::vector<std::string_view>& Rest = Args.Operands();
    // The size is tested first, so Rest[0] is read only when it exists.
    if (Rest.size() != 2 || Rest[0] != "check") return UsageError("task takes check and one task file");
    return RunTaskCheck(Console, std::string(Rest[1]));
}

// Pictures and the other tools' formats need Qt, which no other command
// does: convert runs as vostrel-cli-convert beside this program, built from
// the same sources and given the same arguments, so that every other command
// starts without loading Qt.
int Convert(const TConsole& Console, TArguments& Args) {
    TConvertOptions Options;
    std::string_view Option, Value;
    // The options are read here in both builds. A mistake is therefore reported without starting
    // the converter, which gets the whole command line and reads it again.
    while (Args.NextOption(Option)) {
        if (Option == "--transparent") {
            Options.Transparent = true;
        } else if (Option == "--state-numbers") {
            Options.StateNumbers = true;
        } else if (Option == "--look" && Args.OptionValue(Value)) {
            if (Value != "classic" && Value != "modern" && Value != "dark")
                return UsageError("--look takes classic, modern or dark");
            // The check above lets three words through, so what is neither classic (0) nor modern
            // (1) can only be dark (2). A new look has to be added in both places.
            Options.Look = Value == "classic" ? 0 : Value == "modern" ? 1 : 2;
        } else if (Option == "--scale" && Args.OptionValue(Value)) {
            if (Value != "1" && Value != "2" && Value != "4") return UsageError("--scale takes 1, 2 or 4");
            // Value is known to be a single digit here, so subtracting '0' gives the number: "4"
            // becomes 4.
            Options.Scale = Value[0] - '0';
        } else {
            return UnknownOption(Option);
        }
    }
    const std::vector<std::string_view>& Files = Args.Operands();
    if (Files.size() != 2) return UsageError("convert takes an input and an output file");
#ifdef VOSTREL_CLI_CONVERTER
    return RunConvert(Console, Args.CommandLine()[0], std::string(Files[0]), std::string(Files[1]), Options);
#else
    (void)Console;
    // The name is appended with nothing in between, so the folder must come with its closing
    // separator.
    const std::string Program = ExecutableFolder(Args.CommandLine()[0]) + "vostrel-cli-convert";
    // Text still in the buffers would be lost if another program took over this process, so both
    // streams are emptied before the call.
    std::fflush(stdout);
    std::fflush(stderr);
    Platform::RunInstead(Program, Args.CommandLine());
    // Reaching this line means that the converter did not take over; the path in the message shows
    // where it was looked for.
    std::fprintf(stderr, "vostrel-cli: the converter %s could not be started\n", Program.c_str());
    return esFailure;
#endif
}

// regex and to-regex: --plus-union for both, the rest for regex alone.
int ReadRegexOptions(TArguments& Args, bool Regex, TRegexCommand& Command) {
    std::string_view Option, Value;
    while (Args.NextOption(Option)) {
        if (Option == "--plus-union") {
            Command.PlusUnion = true;
        } else if (Regex && Option == "--nfa") {
            // With Regex false this option and the two below fall through to UnknownOption. Regex
            // is tested before OptionValue, so no argument is consumed on that way.
            Command.Nfa = true;
        } else if (Regex && Option == "--alphabet" && Args.OptionValue(Value)) {
            Command.Alphabet = std::string(Value);
        } else if (Regex && Option == "--max-states" && Args.OptionValue(Value)) {
            std::uint64_t Count = 0;
            // ParseCount lets 0 through, so the lower limit is checked here. Count is copied into
            // Command only after both tests.
            if (!ParseCount(Value, Count) || Count < 1) return UsageError("--max-states takes a whole number from 1");
            Command.MaxStates = static_cast<std::size_t>(Count);
        } else {
            return UnknownOption(Option);
        }
    }
    return esSuccess;
}

int Regex(const TConsole& Console, TArguments& Args) {
    TRegexCommand Command;
    if (const int Status = ReadRegexOptions(Args, true, Command); Status != esSuccess) return Status;
    const std::vector<std::string_view>& Rest = Args.Operands();
    if (Rest.size() != 2) return UsageError("regex takes an expression and an output machine file");
    // The expression is an ordinary operand, so one that starts with a dash, such as "-a", has to
    // follow "--" or it is read as an option.
    Command.Expression = std::string(Rest[0]);
    Command.Out = std::string(Rest[1]);
    return Command.Nfa ? RunRegexNfa(Console, Command) : RunRegex(Console, Command);
}

int ToRegex(const TConsole& Console, TArguments& Args) {
    TRegexCommand Command;
    if (const int Status = ReadRegexOptions(Args, false, Command); Status != esSuccess) return Status;
    const std::vector<std::string_view>& Rest = Args.Operands();
    if (Rest.size() != 1) return UsageError("to-regex takes [--plus-union] and one machine file");
    // The TRegexCommand serves only to bring PlusUnion out of the shared option reader; its other
    // fields are not used for this command.
    return RunToRegex(Console, std::string(Rest[0]), Command.PlusUnion);
}

int Complement(const TConsole& Console, TArguments& Args) {
    if (const int Status = NoOptions(Args); Status != esSuccess) return Status;
    const std::vector<std::string_view>& Files = Args.Operands();
    if (Files.size() != 2) return UsageError("complement takes an input and an output machine file");
    return RunComplement(Console, std::string(Files[0]), std::string(Files[1]));
}

int Layout(const TConsole& Console, TArguments& Args) {
    // Stands when no --engine is given; by the help text that means dot up to 300 states and sfdp
    // above.
    TLayoutEngine Engine = TLayoutEngine::Automatic;
    std::string_view Option, Value;
    while (Args.NextOption(Option)) {
        // Tested from left to right: the name, then a value, then whether the value names an
        // engine, with the last test filling Engine. One message covers all three failures, so an
        // unknown option gets it too.
        if (Option != "--engine" || !Args.OptionValue(Value) || !ParseLayoutEngine(Value, Engine))
            return UsageError("layout takes --engine dot, neato or sfdp");
    }
    const std::vector<std::string_view>& Rest = Args.Operands();
    if (Rest.size() != 2) return UsageError("layout takes an input and an output machine file");
    return RunLayout(Console, std::string(Rest[0]), std::string(Rest[1]), Engine);
}

int Combine(const TConsole& Console, TArguments& Args) {
    static const std::pair<std::string_view, TSetOperation> Operations[] = {
        {"union", TSetOperation::Union},
        {"intersection", TSetOperation::Intersection},
        {"difference", TSetOperation::Difference},
        {"symmetric-difference", TSetOperation::SymmetricDifference}};
    if (const int Status = NoOptions(Args); Status != esSuccess) return Status;
    const std::vector<std::string_view>& Rest = Args.Operands();
    if (Rest.size() != 4) return UsageError("combine takes an operation, two machine files and an output file");
    // The two machines are passed on in the order given, which matters for difference: "combine
    // difference a.mch b.mch out.mch" asks for a.mch minus b.mch. A word that matches no row falls
    // out of the loop to the error below.
    for (const auto& [Name, Operation] : Operations)
        if (Rest[0] == Name)
            return RunCombine(Console, Operation, std::string(Rest[1]), std::string(Rest[2]), std::string(Rest[3]));
    return UsageError("combine takes union, intersection, difference or symmetric-difference");
}

// The order of the rows is the order of the help text. complement has only its synopsis and shares
// the description under combine, so these two must stay next to each other in this order. The exit
// statuses and defaults in the texts are written by hand and have to follow the handlers.
const TCliCommand Commands[] = {
    {"test",
     "  vostrel-cli test MACHINE.mch [SENTENCE ...]\n"
     "      Tests each SENTENCE, or when none is given each line of standard input\n"
     "      (a trailing LF or CR LF removed; an empty line is the empty sentence).\n"
     "      Prints one line per sentence: accepted, refused or invalid (a symbol\n"
     "      outside the alphabet).\n"
     "      Exit status: 0 every sentence accepted, 1 some sentence refused or\n"
     "      invalid, 2 the machine could not be loaded or is incomplete.\n",
     Test},
    {"info",
     "  vostrel-cli info [--json] MACHINE.mch\n"
     "      Prints the alphabet, the first-state arrow angle, completeness, the\n"
     "      states and the transitions; with --json as one JSON object.\n"
     "      Exit status: 0 loaded, 2 not loaded.\n",
     Info},
    {"check",
     "  vostrel-cli check [--json] [--coverage] [--junit FILE] MACHINE.mch TESTS\n"
     "      Runs the test file TESTS (- for standard input) on a complete machine.\n"
     "      Its lines: \"+ SENTENCE\" expected accepted, \"- SENTENCE\" expected\n"
     "      refused, \"#\" a comment, empty lines skipped.\n"
     "      Prints \"line N: expected accepted|refused, got accepted|refused|invalid\"\n"
     "      for each failing test, then \"P passed, F failed\". With --coverage also\n"
     "      each transition no run takes, with the shortlex-least sentence taking it\n"
     "      or \"never taken\". --junit writes a JUnit XML report to FILE.\n"
     "      Exit status: 0 all passed, 1 some failed, 2 the machine unloadable or\n"
     "      incomplete, or the tests unreadable or malformed.\n",
     Check},
    {"words",
     "  vostrel-cli words [--json] [--refused] [--count N] MACHINE.mch\n"
     "      Prints the first N (default 10) sentences over the alphabet that the\n"
     "      complete machine accepts (--refused: refuses), shortest first, then by\n"
     "      symbol code; one a line, or with --json as arrays of codes.\n"
     "      Exit status: 0, or 2 the machine unloadable or incomplete.\n",
     Words},
    {"equiv",
     "  vostrel-cli equiv [--json] A.mch B.mch\n"
     "      Compares the languages of two complete machines over the union of their\n"
     "      alphabets (a symbol outside a machine's alphabet is refused by it).\n"
     "      Prints \"equivalent\", or \"different: SENTENCE (accepted by A|B)\" with\n"
     "      the shortlex-least sentence exactly one of them accepts.\n"
     "      Exit status: 0 equivalent, 1 different, 2 a machine unloadable or\n"
     "      incomplete.\n",
     Equiv},
    {"minimize",
     "  vostrel-cli minimize [--steps] IN.mch OUT.mch\n"
     "      Writes the minimal complete machine of IN's language to OUT: states no\n"
     "      run reaches dropped, states with the same future merged. Prints\n"
     "      \"N states -> M states\"; with --steps first the table of pairs, round by\n"
     "      round, and the classes of equivalent states.\n"
     "      Exit status: 0 written, 2 IN unloadable or incomplete, or OUT not written.\n",
     Minimize},
    {"determinise",
     "  vostrel-cli determinise [--steps] IN OUT\n"
     "      Writes the subset machine of IN (any machine, nondeterministic ones with\n"
     "      \u03b5 transitions included) to OUT (.mch or .jff), its states named by\n"
     "      their subsets (\"{q0,q2}\") and laid out, and prints \"N states\". With\n"
     "      --steps, first \"start: {q0} = D0\" and one line per subset and symbol:\n"
     "      \"D0 {q0} --a--> {q0,q1} = D1 new\" (\"new\" when first reached there).\n"
     "      Exit status: 0 written, 2 IN unloadable or OUT not written.\n",
     Determinise},
    {"grade",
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
     "      mean score M\". Only sentences over the task's alphabet count; a\n"
     "      submission reading other symbols is told so (\"; also reads SYMBOLS, outside\n"
     "      the task's alphabet\"). --junit and --csv also write the results to FILE.\n"
     "      Exit status: 0 all equivalent, 1 otherwise, 2 the task malformed.\n",
     Grade},
    {"task",
     "  vostrel-cli task check TASK.task\n"
     "      Checks an assignment file and prints \"TITLE: M states, alphabet SYMBOLS\";\n"
     "      for a reference given as an expression then how its + was read (one or\n"
     "      more, or with the key \"plus-union: yes\" union).\n"
     "      Exit status: 0 well formed, 2 malformed (\"line N: WHAT\").\n",
     Task},
    {"convert",
     "  vostrel-cli convert [--scale 1|2|4] [--transparent] [--look classic|modern|dark]\n"
     "                      [--state-numbers] IN OUT\n"
     "      Converts the machine file IN (.mch, or .jff: a finite automaton in XML,\n"
     "      a nondeterministic one kept as it is) to OUT, in the format its\n"
     "      ending names: .mch, .jff, .dot (Graphviz), .tex (TikZ picture for\n"
     "      the automata library), .svg, .png or .pdf (the machine's drawing,\n"
     "      cropped, labels with symbol ranges). --scale sets the PNG's pixels\n"
     "      per unit (default 1); --transparent leaves the pictures' background\n"
     "      transparent. --look draws the pictures in the window's Classic\n"
     "      (default), Modern or Dark look; --state-numbers writes q0, q1, ...\n"
     "      in the states. OUT is replaced whole or left as it was.\n"
     "      Exit status: 0 written, 2 otherwise (a message on standard error).\n",
     Convert},
    {"regex",
     "  vostrel-cli regex [--nfa] [--alphabet SYMBOLS] [--plus-union] [--max-states N] EXPR OUT.mch\n"
     "      Writes the minimal complete machine of the regular expression EXPR's\n"
     "      language over SYMBOLS (ranges allowed: \"a-z0-9\"; default: the symbols\n"
     "      EXPR names) and prints \"M states\". Syntax: | union, * + ? {m} {m,}\n"
     "      {m,n} repetition, ( ) grouping, [a-c] [^ab] classes, . any symbol,\n"
     "      \\B the byte B, () or \u03b5 the empty sentence, [] or \u2205 nothing;\n"
     "      with --plus-union + is union. At most N states (default 100000). Up to\n"
     "      1000 states the machine is laid out as layout does; a larger one is\n"
     "      placed on a grid, breadth-first.\n"
     "      With --nfa, Thompson's \u03b5-machine of EXPR instead (OUT .mch or .jff).\n"
     "      Exit status: 0 written, 2 EXPR malformed (\"position P: WHAT\"), too\n"
     "      many states, or OUT not written.\n",
     Regex},
    {"to-regex",
     "  vostrel-cli to-regex [--plus-union] MACHINE.mch\n"
     "      Prints a regular expression of the complete machine's language.\n"
     "      Exit status: 0, 2 unloadable or incomplete, or the expression too long.\n",
     ToRegex},
    {"complement",
     "  vostrel-cli complement IN.mch OUT.mch\n",
     Complement},
    {"combine",
     "  vostrel-cli combine union|intersection|difference|symmetric-difference\n"
     "                      A.mch B.mch OUT.mch\n"
     "      Write the minimal complete machine of IN's complement, or of A op B\n"
     "      over the union of the alphabets (difference: A minus B), laid out as\n"
     "      regex lays its machine out, and print \"M states\".\n"
     "      Exit status: 0 written, 2 a machine unloadable or\n"
     "      incomplete, or OUT not written.\n",
     Combine},
    {"layout",
     "  vostrel-cli layout [--engine dot|neato|sfdp] IN.mch OUT.mch\n"
     "      Writes IN laid out afresh to OUT: the same alphabet, states and\n"
     "      transitions, only positions, angles and loop radii changed (every\n"
     "      loop gets the editor's 30); every state on the 20-unit grid, no two\n"
     "      centres closer than 100. The engine is dot (left\n"
     "      to right, the first state leftmost) up to 300 states, else sfdp.\n"
     "      Prints \"N states laid out\".\n"
     "      Exit status: 0 written, 2 IN unloadable or OUT not written.\n",
     Layout},
};

}  // namespace

// A view of the table itself, not a copy; the table has static storage, so the view stays valid
// for as long as the program runs.
std::span<const TCliCommand> CliCommands() { return Commands; }

const TCliCommand* FindCliCommand(std::string_view Name) {
    // The name must match exactly: neither abbreviations nor other capitals are found. The result
    // points into the table, so the caller must not free it, and has to check for the null pointer
    // that an unknown name gives.
    for (const TCliCommand& Command : Commands)
        if (Command.Name == Name) return &Command;
    return nullptr;
}

const std::string& UsageText() {
    // Built on the first call and kept, so the reference returned stays valid and later calls cost
    // nothing more.
    static const std::string Text = [] {
        std::string All =
            "Usage: vostrel-cli COMMAND [OPTION]... ARGUMENT...\n"
            "Options may come before or after the other arguments; -- ends them, so\n"
            "that a file, sentence or expression after it is never read as an option.\n"
            "Commands:\n";
        // The texts are joined with nothing in between, so each must end with its own line break.
        for (const TCliCommand& Command : Commands) All += Command.Usage;
        // --help and --version are not rows of the table: FindCliCommand does not find them, and
        // their help is added by hand here.
        return All + "  vostrel-cli --help\n      Prints this text.\n  vostrel-cli --version\n      Prints the version.\n";
    }();
    return Text;
}
