// Feeds arbitrary bytes to the test file reader. A refused file names a line
// that exists and a known reason; an accepted one, once written, reads back
// as the same suite (unless the writer says why it cannot write it), and its
// tests run on a small machine with coverage and suggestions.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/machine.h"
#include "model/test_coverage.h"
#include "model/test_suite.h"

namespace {

void Check(bool Condition) {
    if (!Condition) std::abort();
}

// Over {a, b, \r}: P -a-> Q, P -else-> P; Q accepting, -b-> R (fail-and-end),
// else back to P.
const TMachine& SmallMachine() {
    static const TMachine* Machine = [] {
        auto* M = new TMachine(TSymbolSet::FromText("ab\r"), nullptr);
        for (int i = 0; i < 3; ++i) M->States.push_back(std::make_unique<TState>(i * 100, 0, nullptr));
        M->States[1]->Kind = skAccept;
        M->States[2]->Kind = skFailAndEnd;
        auto Join = [&](int From, int To, std::string_view Symbols, TTransitionKind Kind) {
            TTransition* E = M->States[From]->AddTransition(M->States[To].get());
            E->Symbols = TSymbolSet::FromText(Symbols);
            E->Kind = Kind;
            M->Transitions.push_back(E);
        };
        Join(0, 1, "a", ekNormal);
        Join(0, 0, "", ekElse);
        Join(1, 2, "b", ekNormal);
        Join(1, 0, "", ekElse);
        return M;
    }();
    return *Machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const TTestSuiteRead Read = ReadTestSuite(Bytes);
    if (!Read.Ok) {
        Check(Read.Key == "test_file_error_no_space" || Read.Key == "test_file_error_malformed");
        const auto Lines = std::count(Bytes.begin(), Bytes.end(), '\n') + 1;
        Check(Read.Line >= 1 && Read.Line <= Lines);
        Check(Read.Suite.Tests.empty());
        return 0;
    }
    const TTestSuiteText Text = FormatTestSuite(Read.Suite);
    if (Text.Ok) {
        TTestSuiteRead Again = ReadTestSuite(Text.Bytes);
        Check(Again.Ok && Again.Suite.Tests.size() == Read.Suite.Tests.size());
        Check(Again.Suite.After == Read.Suite.After);
        for (std::size_t I = 0; I < Read.Suite.Tests.size(); ++I) {
            TTestCase Was = Read.Suite.Tests[I], Is = Again.Suite.Tests[I];
            Was.Line = Is.Line = 0;
            Check(Was == Is);
        }
    } else {
        Check(Text.Key == "test_file_save_error_line" && Text.Bytes.empty());
    }

    const TSuiteRun Run = RunTestSuite(SmallMachine(), Read.Suite);
    Check(Run.Verdicts.size() == Read.Suite.Tests.size());
    const auto Decided = std::count_if(Read.Suite.Tests.begin(), Read.Suite.Tests.end(),
                                       [](const TTestCase& T) { return T.IsDecided(); });
    Check(Run.Passed + Run.Failed == Decided);
    const TTransitionSentences Sentences(SmallMachine());
    for (int t = 0; t < Sentences.TransitionCount(); ++t) (void)Sentences.SentenceFor(t);
    return 0;
}
