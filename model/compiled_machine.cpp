#include "model/compiled_machine.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "model/machine.h"

namespace {

// State numbers of the two absorbing states.
constexpr std::uint32_t RefuseSink = 0;
constexpr std::uint32_t AcceptSink = 1;
// Transition indices are 32-bit: a state may hold any number of transitions
// the file allows, and a narrower index would silently drop the later ones.
constexpr std::uint32_t NoTransition = 0xFFFFFFFF;
// Symbols run between two looks at whether the verdict is already decided.
constexpr std::size_t Block = 4096;

// The transition each byte selects from State, as an index into its list
// (NoTransition when none): a symbol transition beats the else transition wherever
// either stands, the first symbol transition on a byte wins, and with several
// else transitions the last one does.
void SelectTransitions(const TState& State, std::uint32_t (&Selected)[256])
{
    std::uint32_t Fallback = NoTransition;
    const std::size_t Count = State.Transitions.size();
    for (std::size_t I = 0; I < Count; ++I)
        if (State.Transitions[I]->Kind == ekElse) Fallback = static_cast<std::uint32_t>(I);
    std::fill(std::begin(Selected), std::end(Selected), Fallback);
    for (std::size_t I = Count; I-- > 0;) {
        const TTransition& Transition = *State.Transitions[I];
        if (Transition.Kind != ekNormal) continue;
        for (int Word = 0; Word < 4; ++Word)
            for (std::uint64_t Bits = Transition.Symbols.Word(Word); Bits != 0; Bits &= Bits - 1)
                Selected[Word * 64 + __builtin_ctzll(Bits)] = static_cast<std::uint32_t>(I);
    }
}

// Splits the symbol classes so that bytes stay together only while they also
// lead to the same state from Row's state. Classes are renumbered in order of
// first appearance.
class TClassRefiner {
public:
    TClassRefiner() { std::fill(std::begin(ClassOf), std::end(ClassOf), 0); }

    void Refine(const std::uint32_t* Row)
    {
        ++Stamp;
        std::uint32_t Count = 0;
        for (unsigned C = 0; C < 256; ++C) {
            const std::uint64_t Key = (std::uint64_t{ClassOf[C]} << 32) | Row[C];
            std::size_t Slot = (Key * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits);
            while (Slots[Slot].Stamp == Stamp && Slots[Slot].Key != Key) Slot = (Slot + 1) & (SlotCount - 1);
            if (Slots[Slot].Stamp != Stamp) Slots[Slot] = {Key, Count++, Stamp};
            ClassOf[C] = Slots[Slot].Class;
        }
    }
    std::uint32_t ClassOf[256];

private:
    static constexpr int SlotBits = 10;  // four times the 256 keys at most
    static constexpr std::size_t SlotCount = std::size_t{1} << SlotBits;
    struct TSlot {
        std::uint64_t Key = 0;
        std::uint32_t Class = 0;
        std::uint32_t Stamp = 0;
    };
    TSlot Slots[SlotCount];
    std::uint32_t Stamp = 0;
};

}  // namespace

TCompiledMachine::TCompiledMachine(const TMachine& Machine)
{
    TMachineGuard Guard(MachineLock());
    const TState* First = Machine.States.empty() ? nullptr : Machine.States.front().get();
    Compile(First, First, Machine.States.size(), MaxTableCells);
}

TCompiledMachine::TCompiledMachine(const TMachine& Machine, const TState* Current)
{
    TMachineGuard Guard(MachineLock());
    const TState* First = Machine.States.empty() ? nullptr : Machine.States.front().get();
    Compile(First, Current, Machine.States.size(), MaxTableCells);
}

TCompiledMachine::TCompiledMachine(const TState* First, std::uint64_t MaxCells) { Compile(First, First, 0, MaxCells); }

void TCompiledMachine::Compile(const TState* First, const TState* Position, std::size_t ExpectedStates,
                               std::uint64_t MaxCells)
{
    // Number the states reachable from First, breadth first, resolving end
    // states to the absorbing states as they are met.
    std::unordered_map<const TState*, std::uint32_t> Numbers;
    Numbers.reserve(ExpectedStates);
    std::vector<const TState*> Pending;
    Accepting = {0, 1};
    auto NumberOf = [&](const TState* State) -> std::uint32_t {
        if (!State || State->Kind == skFailAndEnd) return RefuseSink;
        if (State->Kind == skAcceptAndEnd) return AcceptSink;
        auto [It, Inserted] = Numbers.try_emplace(State, static_cast<std::uint32_t>(Accepting.size()));
        if (Inserted) {
            Pending.push_back(State);
            Accepting.push_back(State->Kind == skAccept);
        }
        return It->second;
    };
    const std::uint32_t FirstNumber = NumberOf(First);
    const std::uint32_t PositionNumber = NumberOf(Position);

    // Row[c]: the state number reached from State on byte c. Every state's
    // row is made twice, once to find the classes and once to fill the
    // table, so no 256-wide row is ever kept per state.
    std::vector<std::uint32_t> TransitionNumbers;
    auto MakeRow = [&](const TState& State, std::uint32_t (&Row)[256]) {
        std::uint32_t Selected[256];
        SelectTransitions(State, Selected);
        TransitionNumbers.assign(State.Transitions.size(), NoTransition);
        for (unsigned C = 0; C < 256; ++C) {
            const std::uint32_t E = Selected[C];
            if (E == NoTransition) {
                Row[C] = RefuseSink;
                continue;
            }
            if (TransitionNumbers[E] == NoTransition) TransitionNumbers[E] = NumberOf(State.Transitions[E]->Target);
            Row[C] = TransitionNumbers[E];
        }
    };

    // Bytes that lead to the same state from every state form one class.
    auto Refiner = std::make_unique<TClassRefiner>();
    std::uint32_t Row[256];
    for (std::size_t Next = 0; Next < Pending.size(); ++Next) {
        MakeRow(*Pending[Next], Row);
        Refiner->Refine(Row);
    }
    std::vector<unsigned> Representative;
    for (unsigned C = 0; C < 256; ++C) {
        ClassOf[C] = Refiner->ClassOf[C];
        if (ClassOf[C] == Representative.size()) Representative.push_back(C);
    }
    Refiner.reset();
    Classes = static_cast<std::uint32_t>(Representative.size());
    const std::size_t StateTotal = Accepting.size();

    const std::uint64_t Cells = std::uint64_t{StateTotal} * Classes;
    if (Cells > MaxCells) {
        // Row offsets would not fit; walking gives the same verdicts.
        Walking = true;
        Walk = TMachineWalk(First, Position);
        Accepting.clear();
        Accepting.shrink_to_fit();
        return;
    }

    Width = Cells <= 0x100 ? w8 : Cells <= 0x10000 ? w16 : w32;
    auto Fill = [&](auto& Table) {
        using T = typename std::decay_t<decltype(Table)>::value_type;
        Table.resize(Cells);
        for (std::uint32_t K = 0; K < Classes; ++K) {
            Table[RefuseSink * Classes + K] = static_cast<T>(RefuseSink * Classes);
            Table[AcceptSink * Classes + K] = static_cast<T>(AcceptSink * Classes);
        }
        for (std::size_t Q = 2; Q < StateTotal; ++Q) {
            MakeRow(*Pending[Q - 2], Row);
            for (std::uint32_t K = 0; K < Classes; ++K)
                Table[Q * Classes + K] = static_cast<T>(Row[Representative[K]] * Classes);
        }
    };
    if (Width == w8) Fill(Table8);
    if (Width == w16) Fill(Table16);
    if (Width == w32) Fill(Table32);

    Start = FirstNumber * Classes;
    SinkLimit = 2 * Classes;
    Current = PositionNumber * Classes;
}

void TCompiledMachine::Reset()
{
    Current = Start;
    Walk.Reset();
}

bool TCompiledMachine::IsDecided() const { return Walking ? Walk.IsDecided() : Current < SinkLimit; }

bool TCompiledMachine::Verdict() const { return Walking ? Walk.Verdict() : Accepting[Current / Classes] != 0; }

template <class T>
void TCompiledMachine::FeedTable(const std::vector<T>& Table, const unsigned char* Symbols, std::size_t Count)
{
    // One column pointer per byte keeps the class lookup off the chain of
    // dependent loads: each symbol costs a single load that waits on the last.
    const T* Columns[256];
    for (unsigned C = 0; C < 256; ++C) Columns[C] = Table.data() + ClassOf[C];
    std::uint32_t State = Current;
    while (Count > 0 && State >= SinkLimit) {
        const std::size_t Run = std::min(Count, Block);
        std::size_t I = 0;
        for (; I + 8 <= Run; I += 8) {
            State = Columns[Symbols[I]][State];
            State = Columns[Symbols[I + 1]][State];
            State = Columns[Symbols[I + 2]][State];
            State = Columns[Symbols[I + 3]][State];
            State = Columns[Symbols[I + 4]][State];
            State = Columns[Symbols[I + 5]][State];
            State = Columns[Symbols[I + 6]][State];
            State = Columns[Symbols[I + 7]][State];
        }
        for (; I < Run; ++I) State = Columns[Symbols[I]][State];
        Symbols += Run;
        Count -= Run;
    }
    Current = State;
}

void TCompiledMachine::Feed(std::string_view Chunk)
{
    if (Walking) {
        Walk.Feed(Chunk);
        return;
    }
    const auto* Symbols = reinterpret_cast<const unsigned char*>(Chunk.data());
    switch (Width) {
    case w8: FeedTable(Table8, Symbols, Chunk.size()); break;
    case w16: FeedTable(Table16, Symbols, Chunk.size()); break;
    case w32: FeedTable(Table32, Symbols, Chunk.size()); break;
    }
}

bool TCompiledMachine::Run(std::string_view Sentence)
{
    Reset();
    Feed(Sentence);
    return Verdict();
}
