/*
 * Folds the parts of a machine that decide its runs into one 64-bit number, feeding them in a
 * fixed order to a running hash. States enter by their place in the list, and the addresses of
 * transitions enter too, so values are comparable only within one run of the program.
 */
#include "app/machine_shape.h"

#include <unordered_map>

#include "model/machine.h"

namespace {

class THash {
public:
    void Add(std::uint64_t Value) {
        // FNV-1a over the value's eight bytes.
        for (int i = 0; i < 8; ++i) {
            State ^= (Value >> (8 * i)) & 0xFF;
            State *= 0x100000001B3ull;
        }
    }
    void Add(const TSymbolSet& Set) {
        for (int i = 0; i < 4; ++i) Add(Set.Word(i));
    }
    std::uint64_t Value() const { return State; }

private:
    std::uint64_t State = 0xCBF29CE484222325ull;
};

}  // namespace

std::uint64_t MachineShape(const TMachine& Machine) {
    THash Hash;
    Hash.Add(Machine.Alphabet);
    // The counts go in ahead of their lists, so that entries of one list cannot pass for those of
    // the next.
    Hash.Add(Machine.States.size());
    std::unordered_map<const TState*, std::uint64_t> Index;
    Index.reserve(Machine.States.size());
    for (std::size_t i = 0; i < Machine.States.size(); ++i) {
        Index.emplace(Machine.States[i].get(), i);
        Hash.Add(static_cast<std::uint64_t>(Machine.States[i]->Kind));
    }
    Hash.Add(Machine.Transitions.size());
    const auto Of = [&Index](const TState* State) {
        const auto Found = Index.find(State);
        // An end that is not in the state list hashes as all ones, a value no list index reaches.
        return Found == Index.end() ? ~std::uint64_t{0} : Found->second;
    };
    for (const TTransition* Transition : Machine.Transitions) {
        Hash.Add(Of(Transition->Source));
        Hash.Add(Of(Transition->Target));
        Hash.Add(static_cast<std::uint64_t>(Transition->Kind));
        Hash.Add(Transition->Symbols);
    }
    // A state's own list decides which transition a symbol finds first.
    for (const auto& State : Machine.States)
        for (const auto& Transition : State->Transitions) Hash.Add(reinterpret_cast<std::uintptr_t>(Transition.get()));
    return Hash.Value();
}
