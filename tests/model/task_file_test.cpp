// The assignment file: malformed files named by their line, what a good one
// holds, and writing it back.
#include <gtest/gtest.h>

#include <random>

#include "model/machine_records.h"
#include "model/task_file.h"
#include "tests/model/model_test_support.h"

namespace {

// Accepts the sentences over "ab" with an even number of a.
std::string EvenAs() {
    // Even and Odd swap on a and stay put on b, so a run ends in Even exactly when it has read an
    // even number of a.
    TMachine M(TSymbolSet::FromText("ab"), nullptr);
    TState* Even = PutState(M, 0, 0, skAccept);
    TState* Odd = PutState(M, 200, 0);
    PutTransition(M, Even, Odd, "a");
    PutTransition(M, Even, Even, "b");
    PutTransition(M, Odd, Even, "a");
    PutTransition(M, Odd, Odd, "b");
    // A state no run reaches: the reference is minimised.
    TState* Lost = PutState(M, 400, 0);
    // The else loop gives Lost a move on both symbols, so it adds a third state without leaving a
    // gap in the machine.
    PutElse(M, Lost, Lost);
    return SerializeMachine(M);
}

// Takes up exactly one line of a file, which the line numbers expected below count on.
std::string Machine() { return "machine: " + EncodeBase64(EvenAs()) + "\n"; }

TEST(TaskFile, MalformedFilesNameTheirLine) {
    const std::string Head = "vostrel-task 1\ntitle: Even\n";
    // Its single state has no move on a or b, which makes it a well-formed machine file that still
    // cannot serve as a reference.
    TMachine Incomplete(TSymbolSet::FromText("ab"), nullptr);
    PutState(Incomplete, 0, 0);
    // A bad value is reported at its own line, while a missing key only shows at "text:" or,
    // without one, at the last line. An expression is blamed on the regex line even when the
    // alphabet comes after it. Positions inside an expression count from 0: in "ac" over ab,
    // position 1 is the c.
    const struct {
        std::string Text;
        int Line;
        std::string What;
    } Cases[] = {
        {"", 1, "the first line is not \"vostrel-task 1\""},
        {"vostrel-task 2\ntitle: x\n", 1, "the first line is not \"vostrel-task 1\""},
        {Head + "oops\n", 3, "not a \"KEY: VALUE\" line"},
        {Head + "\n" + Machine() + "text:\n", 3, "not a \"KEY: VALUE\" line"},
        {Head + "colour: red\n", 3, "unknown key \"colour\""},
        {Head + Machine() + "title: again\ntext:\n", 4, "\"title\" given twice"},
        {Head + Machine() + "regex: a*\ntext:\n", 4, "both regex and machine given"},
        {"vostrel-task 1\ntitle: \n" + Machine() + "text:\n", 2, "the title is empty"},
        {"vostrel-task 1\ntitle: \xC3(\n" + Machine() + "text:\n", 2, "the title is not UTF-8 text"},
        {Head + Machine() + "max-states: 0\ntext:\n", 4, "max-states is not a whole number from 1 up"},
        {Head + Machine() + "max-states: two\ntext:\n", 4, "max-states is not a whole number from 1 up"},
        {Head + Machine() + "length: 31\ntext:\n", 4, "length is not a whole number from 1 to 30"},
        {Head + Machine() + "length: 5x\ntext:\n", 4, "length is not a whole number from 1 to 30"},
        {Head + Machine() + "alphabet: z-a\ntext:\n", 4, "the alphabet has a range that runs downwards"},
        {"vostrel-task 1\n" + Machine() + "# a comment\ntext:\nstatement\n", 4, "no title"},
        {"vostrel-task 1\n" + Machine(), 2, "no title"},
        {Head + "text:\n", 3, "no reference (regex or machine)"},
        {Head + "regex: a*\ntext:\n", 4, "no alphabet (needed with regex)"},
        {Head + Machine() + "length: 4\n", 4, "no \"text:\" line"},
        {Head + "machine: QUJD=\ntext:\n", 3, "the machine is not base64 text"},
        {Head + "machine: " + EncodeBase64("not a machine") + "\ntext:\n", 3, "the machine file is damaged"},
        {Head + "machine: " + EncodeBase64(SerializeMachine(Incomplete)) + "\ntext:\n", 3, "the machine is incomplete"},
        {Head + Machine() + "alphabet: a\ntext:\n", 4, "the machine reads symbols outside the alphabet"},
        {Head + Machine() + "text:\nfine\n\xFF\n", 6, "the statement is not UTF-8 text"},
        {Head + "regex: (a\nalphabet: ab\ntext:\n", 3, "the expression: position 2: regex_error_expected_close"},
        {Head + "alphabet: ab\nregex: ac\ntext:\n", 4, "the expression: position 1: regex_error_outside_alphabet"},
        {Head + Machine() + "plus-union: true\ntext:\n", 4, "plus-union is neither yes nor no"},
        // Without plus-union a "+" after "(" has nothing to repeat.
        {Head + "alphabet: ab\nregex: (+a)\ntext:\n", 4, "the expression: position 1: regex_error_nothing_to_repeat"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        TTaskRead Read = ReadTask(Case.Text);
        // Problem is only worth reading when there is no task, so a case that is accepted by
        // mistake ends the test here.
        ASSERT_FALSE(Read.Task);
        EXPECT_EQ(Read.Problem.Line, Case.Line);
        EXPECT_EQ(Read.Problem.What, Case.What);
        EXPECT_EQ(Read.Problem.Message(), "line " + std::to_string(Case.Line) + ": " + Case.What);
    }
}

TEST(TaskFile, ReadsKeysInAnyOrderWithCommentsAndCrLf) {
    // The line from Machine() ends in a bare LF among CR LF lines, so mixed line ends are covered
    // too. A CR left on a value would break the numbers: "5x" shows that trailing characters are
    // refused.
    const std::string Text = "vostrel-task 1\r\n# made by hand\r\nlength: 6\r\nmax-states: 2\r\n" + Machine() +
                             "alphabet: a-c\r\ntitle: Even a\r\ntext:\r\nAn even number of a.\r\n\r\n# not a comment\r\n";
    TTaskRead Read = ReadTask(Text);
    ASSERT_TRUE(Read.Task) << Read.Problem.Message();
    const TTask& Task = *Read.Task;
    EXPECT_EQ(Task.Title, "Even a");
    // After "text:" a # no longer starts a comment and blank lines count. The CRs are gone, and so
    // is the line end after the last line.
    EXPECT_EQ(Task.Statement, "An even number of a.\n\n# not a comment");
    // The alphabet may be wider than the machine's own a and b; only the reverse is refused.
    EXPECT_EQ(Task.Alphabet.ToText(), "abc");
    EXPECT_EQ(Task.MaxStates, 2);
    EXPECT_EQ(Task.Length, 6);
    // The bytes stay as they were given, with the unreachable state still in them; only the
    // reference is minimised.
    EXPECT_EQ(Task.MachineBytes, EvenAs());
    // Three states in the file, two after minimising. The added c does not bring in a further
    // refusing state.
    EXPECT_EQ(Task.ReferenceStates(), 2);

    // Defaults: the machine's alphabet, length 10, no limit.
    Read = ReadTask("vostrel-task 1\ntitle: T\n" + Machine() + "text:");
    // "text:" without a line end is enough to close the keys and gives an empty statement.
    ASSERT_TRUE(Read.Task) << Read.Problem.Message();
    EXPECT_EQ(Read.Task->Alphabet.ToText(), "ab");
    EXPECT_EQ(Read.Task->Length, 10);
    EXPECT_EQ(Read.Task->MaxStates, 0);
    EXPECT_EQ(Read.Task->Statement, "");
}

// Two traps of files written by hand: a byte-order mark before line 1, and
// the textbook's "+" for union, which the file must ask for.
TEST(TaskFile, ByteOrderMarkIsSkippedAndPlusUnionIsAskedFor) {
    const std::string Body = "title: T\nregex: (a+b)*\nalphabet: ab\ntext:\n";
    TTaskRead Read = ReadTask("\xEF\xBB\xBFvostrel-task 1\n" + Body);
    ASSERT_TRUE(Read.Task) << Read.Problem.Message();
    EXPECT_FALSE(Read.Task->PlusUnion);
    // The three states are the accepting start, the one inside a block of a, and a refusing one
    // for a b that no a precedes.
    EXPECT_EQ(Read.Task->ReferenceStates(), 3);  // (a+b)*: blocks of one or more a and a b

    Read = ReadTask("vostrel-task 1\nplus-union: yes\n" + Body);
    ASSERT_TRUE(Read.Task) << Read.Problem.Message();
    EXPECT_TRUE(Read.Task->PlusUnion);
    // Every sentence over a and b is accepted, so one accepting state with loops is enough.
    EXPECT_EQ(Read.Task->ReferenceStates(), 1);  // (a|b)*
    const TTaskRead Again = ReadTask(WriteTask(*Read.Task));
    ASSERT_TRUE(Again.Task) << Again.Problem.Message();
    EXPECT_TRUE(Again.Task->PlusUnion);
    // Had plus-union been lost in writing, the same expression would be read as repetition and
    // give 3 states again.
    EXPECT_EQ(Again.Task->ReferenceStates(), 1);
    EXPECT_TRUE(ReadTask("vostrel-task 1\nplus-union: no\n" + Body).Task);
}

// A reason's text fills its placeholder: the state limit is named.
TEST(TaskFile, ProblemMessageTakesTheReasonsTextWithItsLimit) {
    // The machine has to remember which of the last 18 symbols were a, which takes 2^18 = 262144
    // states, well over the limit of 100000.
    const TTaskRead Read = ReadTask("vostrel-task 1\ntitle: T\nalphabet: ab\nregex: (a|b)*a(a|b){17}\ntext:\n");
    ASSERT_FALSE(Read.Task);
    EXPECT_EQ(Read.Problem.Key, "regex_error_state_limit");
    // The function passed in turns the reason's key into a text; Message then replaces #max# and
    // puts the line and "the expression" in front.
    EXPECT_EQ(Read.Problem.Message([](const std::string&) { return std::string("more than #max# states needed"); }),
              "line 4: the expression: more than 100000 states needed");
}

TEST(TaskFile, ExpressionGivesTheMinimalReferenceOverTheAlphabet) {
    TTaskRead Read = ReadTask("vostrel-task 1\ntitle: Ends in ab\nregex: .*ab\nalphabet: a-c\ntext:\n");
    ASSERT_TRUE(Read.Task) << Read.Problem.Message();
    // One state for no progress, one after a, one after ab. The dot also covers c, so no refusing
    // trap state is needed.
    EXPECT_EQ(Read.Task->ReferenceStates(), 3);
    EXPECT_EQ(Read.Task->Reference->Alphabet.ToText(), "abc");
    EXPECT_EQ(Read.Task->Expression, ".*ab");
    EXPECT_EQ(ReadTask(WriteTask(*Read.Task)).Task->Expression, ".*ab");

    // An empty expression is the empty sentence's language, and stays an
    // expression when written.
    Read = ReadTask("vostrel-task 1\ntitle: Nothing but the empty sentence\nregex: \nalphabet: a\ntext:\n");
    ASSERT_TRUE(Read.Task) << Read.Problem.Message();
    const TTaskRead Again = ReadTask(WriteTask(*Read.Task));
    // If the writer skipped the empty regex line, this read would fail for want of a reference.
    ASSERT_TRUE(Again.Task) << Again.Problem.Message();
    EXPECT_EQ(Again.Task->Expression, "");
    // The accepting start, and a refusing state that any a leads to for good.
    EXPECT_EQ(Again.Task->ReferenceStates(), 2);
}

TEST(TaskFile, WrittenTaskReadsBackTheSame) {
    TTask Task;
    // A key's value ends with its line, so the writer has to turn this line break into a space.
    Task.Title = "Two\nlines";
    // The reader drops one final line end, so the writer must add one of its own for this trailing
    // break to survive.
    Task.Statement = "First line.\n\nThird, then an empty one.\n";
    Task.MachineBytes = EvenAs();
    // Holds the hyphen and the backslash, which both have a meaning in the alphabet's notation and
    // must come back as plain symbols.
    Task.Alphabet = TSymbolSet::FromText("ab-\\z");
    Task.AlphabetGiven = true;
    Task.MaxStates = 3;
    Task.Length = 30;
    TTaskRead Read = ReadTask(WriteTask(Task));
    ASSERT_TRUE(Read.Task) << Read.Problem.Message();
    EXPECT_EQ(Read.Task->Title, "Two lines");
    EXPECT_EQ(Read.Task->Statement, Task.Statement);
    EXPECT_EQ(Read.Task->MachineBytes, Task.MachineBytes);
    // Without an alphabet line the reader would fall back to the machine's a and b, and this would
    // fail.
    EXPECT_EQ(Read.Task->Alphabet, Task.Alphabet);
    EXPECT_EQ(Read.Task->MaxStates, 3);
    EXPECT_EQ(Read.Task->Length, 30);
    // The title is the one field that changed on the way, so with it adjusted both tasks must give
    // the same text.
    Task.Title = "Two lines";
    EXPECT_EQ(WriteTask(*Read.Task), WriteTask(Task));
}

TEST(TaskFile, SymbolsAndBase64RoundTrip) {
    // A fixed seed gives the same sets and bytes on every run, so a failing round can be repeated.
    std::mt19937 Rng(7);
    for (int Round = 0; Round < 200; ++Round) {
        TSymbolSet Set;
        for (int i = Rng() % 20; i > 0; --i) Set.Include(static_cast<unsigned char>(Rng() % 256));
        // Random picks seldom form long runs, so every fifth round adds one that is sure to be
        // written as a range.
        if (Round % 5 == 0) Set |= TSymbolSet::Range('a', 'z');
        ASSERT_EQ(ParseSymbols(SymbolsText(Set)), Set) << SymbolsText(Set);
        // Lengths 0 to 9 cover empty input and each remainder by 3, on which the padding depends.
        std::string Bytes(Rng() % 10, '\0');
        for (char& C : Bytes) C = static_cast<char>(Rng());
        ASSERT_EQ(DecodeBase64(EncodeBase64(Bytes)), Bytes);
    }
    // The last hyphen has no upper end after it and therefore stands for itself.
    EXPECT_EQ(ParseSymbols("a-c0-2-"), TSymbolSet::FromText("abc012-"));
    // The escaped hyphen is the lower end of a range up to the slash, which takes in the dot
    // between them.
    EXPECT_EQ(ParseSymbols("\\--/"), TSymbolSet::FromText("-./"));
    EXPECT_EQ(SymbolsText(TSymbolSet::FromText("abcdxy")), "a-dxy");
    // Written into a task and read back, also where a line's end could
    // swallow a carriage return.
    for (const TSymbolSet& Set : {TSymbolSet::Range('\x05', '\r'), TSymbolSet::FromText("\x0c\r"),
                                  TSymbolSet::FromText("a\r"), TSymbolSet::FromText("\r-"), TSymbolSet::Range(0, 'c')}) {
        TTask Task;
        Task.Title = "t";
        // Uses no symbol, so it is valid over each of these alphabets, including those without any
        // letter.
        Task.Expression = "()";
        Task.Alphabet = Set;
        Task.AlphabetGiven = true;
        const TTaskRead Read = ReadTask(WriteTask(Task));
        ASSERT_TRUE(Read.Task) << Read.Problem.Message();
        // Range(0, 'c') also holds LF, which would cut the alphabet line short if it were written
        // as it is.
        EXPECT_EQ(Read.Task->Alphabet, Task.Alphabet) << SymbolsText(Task.Alphabet);
    }
    // In turn: no padding, too much of it, a character after it, one outside the base64 set, and
    // more text after a padded end.
    for (const char* Bad : {"QQ", "Q===", "QQ=Q", "QQ!=", "QQ==QQ=="}) EXPECT_FALSE(DecodeBase64(Bad)) << Bad;
    EXPECT_EQ(DecodeBase64("QUI="), "AB");
}

}  // namespace
