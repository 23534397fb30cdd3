#include "cli/sentence_test.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/platform.h"

TSentenceChecker::TSentenceChecker(std::unique_ptr<TMachine> Owned) : Machine(std::move(Owned)) {
    for (int C = 0; C < 256; ++C) Allowed[C] = Machine->Alphabet.Contains(static_cast<unsigned char>(C));
    Walk = TMachineWalk(Machine->States.empty() ? nullptr : Machine->States.front().get());
    WalkBudget = std::uint64_t{Machine->States.size()} * CompileSymbolsPerState;
    if (Machine->Nondeterministic) {
        Sets = std::make_unique<TNfaRunner>(NfaOfMachine(*Machine));
        Machine.reset();
    }
}

void TSentenceChecker::Begin() {
    if (Sets)
        Sets->Reset();
    else if (Compiled)
        Compiled->Reset();
    else
        Walk.Reset();
    Invalid = false;
}

void TSentenceChecker::Feed(std::string_view Piece) {
    if (Invalid) return;  // the verdict is fixed; the rest need not be read
    // Validation and evaluation are separate passes over a piece still in
    // cache; the run stops feeding once its verdict cannot change.
    unsigned Foreign = 0;
    for (unsigned char C : Piece) Foreign |= !Allowed[C];
    if (Foreign) {
        Invalid = true;
        return;
    }
    if (Sets) {
        if (!Sets->IsDecided()) Sets->Feed(Piece);
        return;
    }
    if (!Compiled) {
        if (Walk.IsDecided()) return;
        if (Piece.size() < WalkBudget) {
            WalkBudget -= Piece.size();
            Walk.Feed(Piece);
            return;
        }
        Compiled.emplace(*Machine, Walk.Position());
        if (Compiled->UsesTable()) Machine.reset();
    }
    if (!Compiled->IsDecided()) Compiled->Feed(Piece);
}

TSentenceVerdict TSentenceChecker::End() const {
    if (Invalid) return TSentenceVerdict::Invalid;
    const bool Accepted = Sets ? Sets->Verdict() : Compiled ? Compiled->Verdict() : Walk.Verdict();
    return Accepted ? TSentenceVerdict::Accepted : TSentenceVerdict::Refused;
}

const char* VerdictText(TSentenceVerdict Verdict) {
    switch (Verdict) {
        case TSentenceVerdict::Accepted: return "accepted";
        case TSentenceVerdict::Refused: return "refused";
        case TSentenceVerdict::Invalid: return "invalid";
    }
    return "invalid";
}

namespace {

constexpr std::size_t BlockSize = 1 << 20;

// Splits the input into lines without keeping them: a line's bytes go to the
// checker as they arrive. A CR is held back at the end of a block until the
// next byte shows whether it belongs to a CR LF line end.
class TLineSplitter {
public:
    explicit TLineSplitter(TSentenceChecker& Checker) : Checker(Checker) { Checker.Begin(); }

    bool AllAccepted = true;

    void Block(std::string_view Data) {
        while (!Data.empty()) {
            const void* Found = std::memchr(Data.data(), '\n', Data.size());
            if (!Found) {
                Part(Data);
                return;
            }
            std::size_t Length = static_cast<const char*>(Found) - Data.data();
            std::string_view Line = Data.substr(0, Length);
            if (Line.empty())
                PendingCR = false;  // a CR held back from the last block was the CR of CR LF
            else
                Flush();  // a held-back CR followed by text belongs to the sentence
            if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
            Feed(Line);
            EndLine();
            Data.remove_prefix(Length + 1);
        }
    }

    // The last line, when the input does not end with LF.
    void Finish() {
        Flush();
        if (LineStarted) EndLine();
    }

private:
    void Part(std::string_view Data) {
        Flush();
        if (Data.back() == '\r') {
            Data.remove_suffix(1);
            PendingCR = true;
            LineStarted = true;
        }
        Feed(Data);
    }
    void Flush() {
        if (PendingCR) {
            PendingCR = false;
            Feed("\r");
        }
    }
    void Feed(std::string_view Data) {
        if (Data.empty()) return;
        LineStarted = true;
        Checker.Feed(Data);
    }
    void EndLine() {
        TSentenceVerdict Verdict = Checker.End();
        AllAccepted = AllAccepted && Verdict == TSentenceVerdict::Accepted;
        std::fputs(VerdictText(Verdict), stdout);
        std::fputc('\n', stdout);
        Checker.Begin();
        LineStarted = false;
    }

    TSentenceChecker& Checker;
    bool PendingCR = false;
    bool LineStarted = false;
};

}  // namespace

bool TestLines(TSentenceChecker& Checker, int Input) {
    auto Buffer = std::make_unique<char[]>(BlockSize);
    TLineSplitter Splitter(Checker);
    for (;;) {
        const std::int64_t Got = Platform::ReadDescriptor(Input, Buffer.get(), BlockSize);
        if (Got < 0) {
            std::perror("standard input");
            return false;
        }
        if (Got == 0) break;
        Splitter.Block(std::string_view(Buffer.get(), static_cast<std::size_t>(Got)));
    }
    Splitter.Finish();
    return Splitter.AllAccepted;
}
