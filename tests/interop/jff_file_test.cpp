// The automaton XML files: what is read (with or without <automaton>,
// positions or none, the initial state first, nondeterminism through subsets),
// every refusal with its reason, and a write that reads back as the same
// language, end states included.
#include <filesystem>
#include <random>
#include <fstream>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/platform.h"
#include "interop/jff_file.h"
#include "model/equivalence.h"
#include "model/machine_records.h"
#include "tests/interop/interop_test_support.h"
#include "tests/model/random_machines.h"

using namespace interop_test;

namespace {

std::string File(const std::string& Items, const std::string& Type = "fa") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<structure>\n<type>" + Type + "</type>\n" +
           Items + "</structure>\n";
}

std::string State(int Id, const std::string& Inside = "") {
    return "<state id=\"" + std::to_string(Id) + "\" name=\"q" + std::to_string(Id) + "\">" + Inside + "</state>\n";
}

std::string Move(int From, int To, const std::string& Read) {
    return "<transition><from>" + std::to_string(From) + "</from><to>" + std::to_string(To) + "</to><read>" + Read +
           "</read></transition>\n";
}

// The run as the evaluator makes it; an incomplete machine refuses where no
// transition fits.
bool Accepts(const TMachine& Machine, const std::string& Sentence) { return Machine.States.front()->Accepts(Sentence); }

}  // namespace

TEST(JffFile, ReadsADeterministicAutomatonWithTheInitialStateFirst) {
    const std::string Items = State(3, "<x>10.4</x><y>20.6</y><final/>") +
                              State(7, "<x>-50</x><y>0</y><initial/><note>kept aside</note>") +
                              Move(7, 3, "a") + Move(7, 3, "b") + Move(3, 3, "a") + Move(3, 7, "c");
    for (const std::string& Bytes : {File(Items), File("<automaton>\n" + Items + "</automaton>\n")}) {
        const TJffRead Read = ReadJff(Bytes, nullptr);
        ASSERT_TRUE(Read.Machine) << Read.Error;
        EXPECT_FALSE(Read.Determinised);
        TMachine& M = *Read.Machine;
        ASSERT_EQ(M.States.size(), 3u);  // and the refusing state for b in 3 and c in 7
        EXPECT_EQ(M.States[0]->X, -50);
        EXPECT_EQ(M.States[0]->Kind, skNormal);
        EXPECT_EQ(M.States[1]->X, 10);
        EXPECT_EQ(M.States[1]->Y, 21);
        EXPECT_EQ(M.States[1]->Kind, skAccept);
        EXPECT_EQ(M.Alphabet, TSymbolSet::FromText("abc"));
        EXPECT_EQ(M.States[2]->Kind, skFailAndEnd);
        EXPECT_TRUE(M.IsComplete());
        ASSERT_EQ(M.Transitions.size(), 6u);
        EXPECT_EQ(M.Transitions[0]->Symbols, TSymbolSet::FromText("ab"));  // one transition per target
        EXPECT_TRUE(Accepts(M, "aaca"));
        EXPECT_FALSE(Accepts(M, "ac"));
    }
}

// Every state on the grid, none nearer another than the editor allows, the
// first leftmost.
static void ExpectLaidOut(const TMachine& M) {
    for (std::size_t I = 0; I < M.States.size(); ++I) {
        const TState& S = *M.States[I];
        EXPECT_TRUE(S.X % 20 == 0 && S.Y % 20 == 0) << I;
        if (I > 0) {
            EXPECT_LT(M.States[0]->X, S.X) << I;
        }
        for (std::size_t J = 0; J < I; ++J) {
            EXPECT_FALSE(IsCloserThan(S.X, S.Y, M.States[J]->X, M.States[J]->Y, 100)) << I << " " << J;
        }
    }
}

TEST(JffFile, StatesWithoutPositionsAreLaidOut) {
    std::string Items;
    for (int I = 0; I < 10; ++I) Items += State(I, I == 0 ? "<initial/>" : "") + Move(I, (I + 1) % 10, "a");
    // One state with a position does not place the others.
    Items += State(10, "<x>40</x><y>40</y>") + Move(9, 10, "b");
    const TJffRead Read = ReadJff(File(Items), nullptr);
    ASSERT_TRUE(Read.Machine) << Read.Error;
    ASSERT_EQ(Read.Machine->States.size(), 11u);  // state 10, leading nowhere, completes it
    ExpectLaidOut(*Read.Machine);
}

TEST(JffFile, NondeterminismBecomesTheSubsetMachine) {
    // Sentences over {a, b} whose second symbol from the end is an a.
    const std::string Items = State(0, "<initial/>") + State(1) + State(2, "<final/>") + Move(0, 0, "a") +
                              Move(0, 0, "b") + Move(0, 1, "a") + Move(1, 2, "a") + Move(1, 2, "b");
    const TJffRead Read = ReadJff(File(Items), nullptr, true);
    ASSERT_TRUE(Read.Machine) << Read.Error;
    EXPECT_TRUE(Read.Determinised);
    TMachine& M = *Read.Machine;
    EXPECT_EQ(M.States.size(), 4u);
    for (const char* Yes : {"aa", "ab", "bab", "abaa"}) EXPECT_TRUE(Accepts(M, Yes)) << Yes;
    for (const char* No : {"", "a", "b", "ba", "abb", "bbb"}) EXPECT_FALSE(Accepts(M, No)) << No;
    ExpectLaidOut(M);  // the subsets are new states, which nobody placed
}

// Whether the automaton (moves as from, to, symbol; 0 an empty read)
// accepts Sentence, by following every run: the reference for the subset
// machine.
bool NfaAccepts(int Initial, const std::set<int>& Final, const std::vector<std::tuple<int, int, char>>& Moves,
                const std::string& Sentence) {
    const auto Closure = [&Moves](std::set<int> States) {
        for (bool Grew = true; Grew;) {
            Grew = false;
            for (const auto& [From, To, Symbol] : Moves)
                if (Symbol == 0 && States.count(From) && States.insert(To).second) Grew = true;
        }
        return States;
    };
    std::set<int> Now = Closure({Initial});
    for (char C : Sentence) {
        std::set<int> Next;
        for (const auto& [From, To, Symbol] : Moves)
            if (Symbol == C && Now.count(From)) Next.insert(To);
        Now = Closure(Next);
    }
    for (int S : Now)
        if (Final.count(S)) return true;
    return false;
}

TEST(JffFile, EmptyReadsAreFollowedInTheSubsetMachine) {
    using TMoves = std::vector<std::tuple<int, int, char>>;
    struct TCase {
        int States;
        std::set<int> Final;
        TMoves Moves;
    };
    const TCase Cases[] = {
        // a*b* as a* then an empty read into b*.
        {2, {1}, {{0, 0, 'a'}, {0, 1, 0}, {1, 1, 'b'}}},
        // Chains and a cycle of empty reads; the written <read/> form too.
        {4, {3}, {{0, 1, 0}, {1, 2, 0}, {2, 0, 0}, {1, 3, 'a'}, {3, 0, 'b'}, {2, 2, 'b'}}},
        // (ab | a)* with the final state reached only through an empty read.
        {4, {3}, {{0, 1, 'a'}, {1, 2, 'b'}, {1, 0, 0}, {2, 0, 0}, {0, 3, 0}}},
    };
    for (const TCase& Case : Cases) {
        std::string Items;
        for (int I = 0; I < Case.States; ++I)
            Items += State(I, std::string(I == 0 ? "<initial/>" : "") + (Case.Final.count(I) ? "<final/>" : ""));
        bool Short = false;
        for (const auto& [From, To, Symbol] : Case.Moves) {
            // The empty read written both ways the files have it.
            if (Symbol == 0 && (Short = !Short))
                Items += "<transition><from>" + std::to_string(From) + "</from><to>" + std::to_string(To) +
                         "</to><read/></transition>\n";
            else
                Items += Move(From, To, Symbol ? std::string(1, Symbol) : std::string());
        }
        SCOPED_TRACE(Items);
        const TJffRead Read = ReadJff(File(Items), nullptr, true);
        ASSERT_TRUE(Read.Machine) << Read.Error;
        EXPECT_TRUE(Read.Determinised);
        // Every sentence over {a, b} up to six symbols.
        std::vector<std::string> Sentences = {""};
        for (std::size_t I = 0; I < Sentences.size(); ++I)
            if (Sentences[I].size() < 6)
                for (char C : {'a', 'b'}) Sentences.push_back(Sentences[I] + C);
        for (const std::string& Sentence : Sentences)
            ASSERT_EQ(Accepts(*Read.Machine, Sentence), NfaAccepts(0, Case.Final, Case.Moves, Sentence))
                << "'" << Sentence << "'";
    }
}

TEST(JffFile, RefusesWithAReason) {
    const std::string Two = State(0, "<initial/>") + State(1);
    struct TCase {
        std::string Bytes;
        std::string Reason;  // a part of the message
    };
    const TCase Cases[] = {
        {"", "no <structure>"},
        {"not xml at all", "damaged"},
        {"<machine><type>fa</type></machine>", "no <structure>"},
        {File(Two, "pda"), "only finite automata"},
        {"<structure>" + Two + "</structure>", "no <type>"},
        {"<?xml version=\"1.0\"?><!DOCTYPE structure [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<structure><type>fa</type>" + State(0, "<initial/>") + Move(0, 0, "&b;") + "</structure>",
         "document type"},
        {File(Two + Move(0, 1, "&undeclared;")), "damaged"},
        {File(Two + Move(0, 1, "\xE2\x82\xAC")), "reads \"\xE2\x82\xAC\", which is not a one-byte symbol"},
        {File(Two + Move(0, 1, "\xC3\xA9")), "reads \"\xC3\xA9\""},
        {File(Two + "<transition><from>0</from><read>a</read></transition>"), "lacks"},
        {File(Two + Move(0, 5, "a")), "not in the file"},
        {File(State(0, "<initial/>") + State(0)), "two states have the id 0"},
        {File(State(0) + State(1)), "no initial state"},
        {File(State(0, "<initial/>") + State(1, "<initial/>")), "more than one initial"},
        {File(State(0, "<initial/><x>left</x><y>0</y>")), "not a number"},
        {File("<state name=\"q\"><initial/></state>"), "not a whole number"},
        {File(State(0, "<initial/><x><b/></x>")), "holds an element"},
        {File(Two).substr(0, 60), "no <structure>"},
        {File(Two).substr(0, 90), "damaged"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Bytes);
        const TJffRead Read = ReadJff(Case.Bytes, nullptr);
        EXPECT_FALSE(Read.Machine);
        EXPECT_NE(Read.Error.find(Case.Reason), std::string::npos) << Read.Error;
    }
}

TEST(JffFile, SubsetMachineHasACap) {
    // The n-th symbol from the end is an a: 2^n subsets, over the cap at n = 14.
    const int N = 14;
    std::string Items = State(0, "<initial/>") + Move(0, 0, "a") + Move(0, 0, "b") + Move(0, 1, "a");
    for (int I = 1; I < N; ++I) Items += State(I) + Move(I, I + 1, "a") + Move(I, I + 1, "b");
    Items += State(N, "<final/>");
    const TJffRead Read = ReadJff(File(Items), nullptr, true);
    EXPECT_FALSE(Read.Machine);
    EXPECT_NE(Read.Error.find("more than"), std::string::npos);
}

TEST(JffFile, WrittenMachinesReadBackAsTheSameLanguage) {
    auto Sample = LoadSample();
    ASSERT_TRUE(Sample);
    TMachine Symbols(TSymbolSet::FromText("<&>\"'~ "), nullptr);
    TState* P = AddState(Symbols, 0, 0);
    TState* Q = AddState(Symbols, 100, 0, skAccept);
    AddTransition(Symbols, P, Q, "<&>");
    AddTransition(Symbols, Q, P, "", ekElse);
    AddTransition(Symbols, P, P, " ~");
    for (const TMachine* Machine : {static_cast<const TMachine*>(Sample.get()), static_cast<const TMachine*>(&Symbols)}) {
        std::string Bytes, Error;
        ASSERT_TRUE(WriteJff(*Machine, Bytes, Error)) << Error;
        const TJffRead Read = ReadJff(Bytes, nullptr);
        ASSERT_TRUE(Read.Machine) << Read.Error << "\n" << Bytes;
        EXPECT_TRUE(CompareLanguages(*Machine, *Read.Machine).Equivalent) << Bytes;
        EXPECT_EQ(Read.Machine->States[0]->X, Machine->States[0]->X);
    }
}

TEST(JffFile, WriterRefusesSymbolsThatAreNoCharacter) {
    for (const auto& [Alphabet, Reason] : {std::pair<std::string, std::string>{"a\t", "control character"},
                                           {"a\xE9", "the byte 233"}}) {
        auto Machine = OneLabel(Alphabet, "a");
        std::string Bytes, Error;
        EXPECT_FALSE(WriteJff(*Machine, Bytes, Error));
        EXPECT_NE(Error.find(Reason), std::string::npos) << Error;
    }
}

TEST(JffFile, LoadsOnlyRegularFilesOfBoundedSize) {
    const auto Folder = std::filesystem::temp_directory_path();
    const std::string Big = (Folder / "vostrel-jff-test-big.jff").string();
    {
        std::ofstream Out(Big, std::ios::binary);
        Out << File(State(0, "<initial/>")) << std::string(MaxJffFileSize, ' ');
    }
    EXPECT_NE(LoadJffFile(Big, nullptr).Error.find("too large"), std::string::npos);
    std::filesystem::remove(Big);
    EXPECT_NE(LoadJffFile((Folder / "vostrel-jff-test-missing.jff").string(), nullptr).Error.find("does not exist"),
              std::string::npos);
    EXPECT_NE(LoadJffFile(Folder.string(), nullptr).Error.find("not a regular file"), std::string::npos);
}

TEST(JffFile, WritesOnlyTheTransitionTheEvaluatorTakes) {
    // P reads a both ways (the first in its own list wins) and R is reached by
    // no run: the file must stay deterministic and keep R.
    TMachine Machine(TSymbolSet::FromText("ab"), nullptr);
    TState* P = AddState(Machine, 0, 0);
    TState* Q = AddState(Machine, 100, 0, skAccept);
    TState* R = AddState(Machine, 200, 0);
    AddTransition(Machine, P, Q, "a");
    AddTransition(Machine, P, P, "ab");
    AddTransition(Machine, Q, P, "", ekElse);
    AddTransition(Machine, Q, Q, "b");
    AddTransition(Machine, R, R, "ab");
    std::string Bytes, Error;
    ASSERT_TRUE(WriteJff(Machine, Bytes, Error)) << Error;
    const TJffRead Read = ReadJff(Bytes, nullptr);
    ASSERT_TRUE(Read.Machine) << Read.Error;
    EXPECT_FALSE(Read.Determinised) << Bytes;
    EXPECT_EQ(Read.Machine->States.size(), 3u);
    EXPECT_TRUE(CompareLanguages(Machine, *Read.Machine).Equivalent) << Bytes;
}

TEST(JffFile, ImportedMachinesAreCompletedWithOneRefusingStateOnlyWhenNeeded) {
    // The peer tool's partial automaton: 0 -a-> 0, 0 -b-> 1 final.
    const TJffRead Partial = ReadJff(File(State(0, "<initial/><x>0</x><y>0</y>") + State(1, "<final/><x>150</x><y>40</y>") +
                                          Move(0, 0, "a") + Move(0, 1, "b")),
                                     nullptr);
    ASSERT_TRUE(Partial.Machine) << Partial.Error;
    const TMachine& M = *Partial.Machine;
    EXPECT_TRUE(M.IsComplete());
    ASSERT_EQ(M.States.size(), 3u);
    EXPECT_EQ(M.States[2]->Kind, skFailAndEnd);
    EXPECT_GE(M.States[2]->X, 150 + 100);  // apart from the others
    for (const char* Yes : {"b", "ab", "aab"}) EXPECT_TRUE(Accepts(M, Yes)) << Yes;
    for (const char* No : {"", "a", "ba", "bb"}) EXPECT_FALSE(Accepts(M, No)) << No;

    const TJffRead Whole = ReadJff(File(State(0, "<initial/>") + State(1, "<final/>") + Move(0, 1, "a") +
                                        Move(1, 0, "a")),
                                   nullptr);
    ASSERT_TRUE(Whole.Machine) << Whole.Error;
    EXPECT_EQ(Whole.Machine->States.size(), 2u);

    // A machine with a fail-and-end state comes back complete and the same.
    TMachine Ended(TSymbolSet::FromText("ab"), nullptr);
    TState* P = AddState(Ended, 0, 0);
    TState* Q = AddState(Ended, 100, 0, skAccept);
    TState* Fail = AddState(Ended, 0, 100, skFailAndEnd);
    AddTransition(Ended, P, Q, "a");
    AddTransition(Ended, P, Fail, "b");
    AddTransition(Ended, Q, Q, "ab");
    AddTransition(Ended, Fail, Fail, "", ekElse);
    std::string Bytes, Error;
    ASSERT_TRUE(WriteJff(Ended, Bytes, Error)) << Error;
    const TJffRead Back = ReadJff(Bytes, nullptr);
    ASSERT_TRUE(Back.Machine) << Back.Error;
    EXPECT_TRUE(Back.Machine->IsComplete());
    EXPECT_TRUE(CompareLanguages(Ended, *Back.Machine).Equivalent);
}

TEST(JffFile, SubsetStatesAreSpreadOnTheGrid) {
    // Every subset of "the second symbol from the end is an a" starts with
    // state 0, so all would stand where 0 does.
    const std::string Items = State(0, "<initial/><x>37</x><y>12</y>") + State(1, "<x>40</x><y>10</y>") +
                              State(2, "<final/><x>300</x><y>0</y>") + Move(0, 0, "a") + Move(0, 0, "b") +
                              Move(0, 1, "a") + Move(1, 2, "a") + Move(1, 2, "b");
    const TJffRead Read = ReadJff(File(Items), nullptr, true);
    ASSERT_TRUE(Read.Machine) << Read.Error;
    const auto& States = Read.Machine->States;
    ASSERT_GE(States.size(), 4u);
    for (std::size_t I = 0; I < States.size(); ++I)
        for (std::size_t J = I + 1; J < States.size(); ++J) {
            const double DX = States[I]->X - States[J]->X, DY = States[I]->Y - States[J]->Y;
            EXPECT_GE(DX * DX + DY * DY, 100.0 * 100.0) << I << " and " << J;
        }
}

// States joined by an empty read and an a from each to the next: subsets of
// every size from N down to 1.
std::string EmptyReadChain(int N) {
    std::string Items = State(0, "<initial/>");
    for (int I = 1; I < N; ++I) Items += State(I, I == N - 1 ? "<final/>" : "");
    for (int I = 0; I + 1 < N; ++I) Items += Move(I, I + 1, "") + Move(I, I + 1, "a");
    return File(Items);
}

// The sanitizers' shadow memory and quarantine of freed blocks count in the
// resident size, so a bound on it says nothing under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool UnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool UnderSanitizer = true;
#else
constexpr bool UnderSanitizer = false;
#endif
#else
constexpr bool UnderSanitizer = false;
#endif

TEST(JffFile, SubsetsAreKeptCompactlyAndBounded) {
    const std::string Bytes = EmptyReadChain(4000);
    const bool Measured = Platform::ResetPeakResident() && !UnderSanitizer;
    const TJffRead Read = ReadJff(Bytes, nullptr, true);
    ASSERT_TRUE(Read.Machine) << Read.Error;
    EXPECT_EQ(Read.Machine->States.size(), 4000u + 1);  // and the refusing state
    if (Measured) {
        EXPECT_LT(Platform::PeakResidentBytes(), std::uint64_t{300} << 20);
    }
    EXPECT_TRUE(Read.Machine->States.front()->Accepts(""));
    EXPECT_TRUE(Read.Machine->States.front()->Accepts(std::string(3999, 'a')));
    EXPECT_FALSE(Read.Machine->States.front()->Accepts(std::string(4000, 'a')));

    // Twice as long holds four times the members: refused before it is built.
    const TJffRead Long = ReadJff(EmptyReadChain(9999), nullptr, true);
    EXPECT_FALSE(Long.Machine);
    EXPECT_NE(Long.Error.find("more than"), std::string::npos) << Long.Error;
}

// A .mch written as automaton XML and back keeps its states: a fail-and-end
// state, which the file holds as one that accepts nothing and leads
// nowhere, is read as the refusing state it was, and nothing is added.
TEST(JffFile, AMachineComesBackThroughTheFileWithItsStates) {
    std::mt19937 Rng(33);
    int WithFailState = 0;
    for (int Round = 0; Round < 300; ++Round) {
        TRandomShape Shape;
        Shape.States = 1 + static_cast<int>(Rng() % 7);
        Shape.Alphabet = std::string("abc").substr(0, 1 + Rng() % 3);
        TIgnoreReport Report;
        const TMachineFileLoad Mch = LoadMachineBytes(SerializeMachine(*RandomMachine(Rng, Shape)), nullptr, Report);
        ASSERT_TRUE(Mch.Machine);
        const TMachine& Machine = *Mch.Machine;
        WithFailState += std::any_of(Machine.States.begin(), Machine.States.end(),
                                     [](const auto& State) { return State->Kind == skFailAndEnd; });
        std::string Bytes, Error;
        ASSERT_TRUE(WriteJff(Machine, Bytes, Error)) << Error;
        const TJffRead Read = ReadJff(Bytes, nullptr);
        ASSERT_TRUE(Read.Machine) << Read.Error;
        EXPECT_FALSE(Read.Completed);
        const TMachineFileLoad Back = LoadMachineBytes(SerializeMachine(*Read.Machine), nullptr, Report);
        ASSERT_TRUE(Back.Machine) << Bytes;
        ASSERT_EQ(Back.Machine->States.size(), Machine.States.size()) << Bytes;
        EXPECT_TRUE(Back.Machine->IsComplete());
        EXPECT_TRUE(CompareLanguages(Machine, *Back.Machine).Equivalent) << Bytes;
        // Only fail-and-end states: one reads every symbol, as the file has
        // no other way to name them.
        const bool RefusesAll = std::all_of(Machine.States.begin(), Machine.States.end(),
                                            [](const auto& State) { return State->Kind == skFailAndEnd; });
        for (std::size_t I = RefusesAll ? 1 : 0; I < Machine.States.size(); ++I)
            if (Machine.States[I]->Kind == skFailAndEnd) EXPECT_EQ(Back.Machine->States[I]->Kind, skFailAndEnd);
    }
    EXPECT_GT(WithFailState, 50);  // the case that grew by a state
}

// A file's own dead state takes the missing moves; an accepting state with
// no moves is no refusing state; an automaton reading no symbol is refused.
TEST(JffFile, MissingMovesGoToTheFilesOwnRefusingState) {
    // 0 -a-> 1 final, 0 -b-> 2 (accepts nothing, leads nowhere); 1 has no moves.
    const TJffRead Read = ReadJff(File(State(0, "<initial/><x>0</x><y>0</y>") + State(1, "<final/><x>100</x><y>0</y>") +
                                       State(2, "<x>100</x><y>100</y>") + Move(0, 1, "a") + Move(0, 2, "b")),
                                  nullptr);
    ASSERT_TRUE(Read.Machine) << Read.Error;
    const TMachine& M = *Read.Machine;
    EXPECT_TRUE(Read.Completed);
    ASSERT_EQ(M.States.size(), 3u);
    EXPECT_EQ(M.States[2]->Kind, skFailAndEnd);
    EXPECT_EQ(M.States[1]->Kind, skAccept);
    EXPECT_TRUE(M.IsComplete());
    ASSERT_EQ(M.States[1]->Transitions.size(), 1u);
    EXPECT_EQ(M.States[1]->Transitions[0]->Target, M.States[2].get());
    for (const char* Yes : {"a"}) EXPECT_TRUE(Accepts(M, Yes)) << Yes;
    for (const char* No : {"", "b", "aa", "ab", "ba"}) EXPECT_FALSE(Accepts(M, No)) << No;

    for (const std::string& Moves : {std::string(), Move(0, 0, "")}) {
        const TJffRead None = ReadJff(File(State(0, "<initial/>") + Moves), nullptr);
        EXPECT_FALSE(None.Machine);
        EXPECT_EQ(None.ErrorKey, "jff_no_symbols");
        EXPECT_NE(None.Error.find("reads no symbol"), std::string::npos) << None.Error;
    }
}

namespace {

std::string Named(int Id, const std::string& Name, const std::string& Inside = "") {
    return "<state id=\"" + std::to_string(Id) + "\" name=\"" + Name + "\">" + Inside + "</state>\n";
}

}  // namespace

TEST(JffFile, NondeterministicFilesOpenAsTheyAre) {
    // Files as the other tool writes them: λ as an empty <read/> or an
    // empty <read></read>, reads of several symbols, names, positions or none.
    struct TCase {
        const char* Name;
        std::string Items;
        std::size_t States;                   // after reads of several symbols became chains
        std::vector<std::string> Names;       // by list order; "" for none
        std::vector<std::string> Accepted, Refused;
        bool Placed;                          // every state kept its position
    };
    const TCase Cases[] = {
        {"λ between two states, and names",
         Named(0, "start", "<x>0</x><y>0</y><initial/>") + Named(1, "mid", "<x>200</x><y>0</y>") +
             Named(2, "done", "<x>400</x><y>0</y><final/>") + Move(0, 1, "a") +
             "<transition><from>1</from><to>2</to><read/></transition>\n" + Move(2, 0, "b"),
         3, {"start", "mid", "done"}, {"a", "aba", "ababa"}, {"", "ab", "b", "aa"}, true},
        {"overlapping reads and a λ cycle",
         State(0, "<x>0</x><y>0</y><initial/>") + State(1, "<x>100</x><y>0</y>") +
             State(2, "<x>200</x><y>0</y><final/>") + Move(0, 0, "a") + Move(0, 1, "a") + Move(1, 0, "") +
             Move(1, 2, "b"),
         3, {"", "", ""}, {"ab", "aab", "aaab"}, {"", "a", "b", "ba", "abab"}, true},
        {"a read of three symbols is a chain of two new states",
         State(0, "<x>0</x><y>0</y><initial/>") + State(1, "<x>400</x><y>0</y><final/>") + Move(0, 1, "abc") +
             Move(0, 1, ""),
         4, {"", "", "", ""}, {"", "abc"}, {"a", "ab", "abca", "c"}, true},
        {"a loop reading two symbols beside one reading a, states without positions",
         Named(5, "only", "<initial/><final/>") + Move(5, 5, "ab") + Move(5, 5, "a"),
         2, {"only", ""}, {"", "a", "ab", "aba"}, {"b", "abb", "bb"}, false},
        {"the initial state last in the file comes first",
         State(0, "<x>100</x><y>0</y><final/>") + Named(1, "go", "<x>0</x><y>0</y><initial/>") + Move(1, 0, "") +
             Move(1, 0, "a"),
         2, {"go", "q0"}, {"", "a"}, {"aa", "b"}, true},  // q0 stands second, so its name says more than its number
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TJffRead Read = ReadJff(File(Case.Items), nullptr);
        ASSERT_TRUE(Read.Machine) << Read.Error;
        const TMachine& M = *Read.Machine;
        EXPECT_TRUE(M.Nondeterministic);
        EXPECT_FALSE(Read.Determinised);
        ASSERT_EQ(M.States.size(), Case.States);
        for (std::size_t I = 0; I < Case.Names.size(); ++I) EXPECT_EQ(M.States[I]->Name, Case.Names[I]) << I;
        for (const std::string& Yes : Case.Accepted) EXPECT_TRUE(M.TestSentence(Yes)) << Yes;
        for (const std::string& No : Case.Refused) EXPECT_FALSE(M.TestSentence(No)) << No;
        EXPECT_EQ(Read.Unplaced, !Case.Placed);

        // Written and read back: the same machine, names and positions kept,
        // λ written as an empty read.
        std::string Bytes, Error;
        ASSERT_TRUE(WriteJff(M, Bytes, Error)) << Error;
        const TJffRead Again = ReadJff(Bytes, nullptr);
        ASSERT_TRUE(Again.Machine) << Again.Error;
        ASSERT_EQ(Again.Machine->States.size(), M.States.size());
        for (std::size_t I = 0; I < M.States.size(); ++I) {
            EXPECT_EQ(Again.Machine->States[I]->Name, M.States[I]->Name) << I;
            EXPECT_EQ(Again.Machine->States[I]->X, M.States[I]->X) << I;
            EXPECT_EQ(Again.Machine->States[I]->Y, M.States[I]->Y) << I;
        }
        for (const std::string& Yes : Case.Accepted) EXPECT_TRUE(Again.Machine->TestSentence(Yes)) << Yes;
        for (const std::string& No : Case.Refused) EXPECT_FALSE(Again.Machine->TestSentence(No)) << No;
        if (Case.Items.find("<read/>") != std::string::npos || Case.Items.find("<read></read>") != std::string::npos)
            EXPECT_NE(Bytes.find("<read/>"), std::string::npos);
    }
}

TEST(JffFile, TheSubsetMachineIsStillThereForTheWindow) {
    const std::string Items = State(0, "<initial/>") + State(1, "<final/>") + Move(0, 1, "") + Move(0, 0, "a");
    const TJffRead Read = ReadJff(File(Items), nullptr, true);
    ASSERT_TRUE(Read.Machine) << Read.Error;
    EXPECT_TRUE(Read.Determinised);
    EXPECT_FALSE(Read.Machine->Nondeterministic);
    EXPECT_TRUE(Accepts(*Read.Machine, "aa"));
}
