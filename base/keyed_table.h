// The keyed hash table of the translations and the graphic library: a power
// of two of slots, at least twice the entries, probed from the key's hash in
// steps of a sixteenth of the size. Both tables must probe alike, because the
// sizes and steps they report are part of what their files promise.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The positional byte-sum hash: sum of p x byte p, p counted from 1, bytes
// unsigned, modulo 2^32.
std::uint32_t KeyHash(std::string_view Key);

// TTraits gives static bool IsFree(const TEntry&) and static std::string_view
// KeyOf(const TEntry&) for an occupied slot.
template <typename TEntry, typename TTraits>
class TKeyedTable {
public:
    // Empties the table and sizes it for Count entries: the smallest power of
    // two, at least 2, holding twice as many, and at most 2^31.
    void Init(std::uint64_t Count) {
        std::uint64_t NewSize = 2;
        while (NewSize < 2 * Count && NewSize < (std::uint64_t{1} << 31)) NewSize *= 2;
        Size = static_cast<std::uint32_t>(NewSize);
        Step = Size / 16 == 0 ? 1 : Size / 16;
        Slots.clear();
        Slots.resize(Size);
    }

    // The entry with Key, or null.
    const TEntry* Find(std::string_view Key) const {
        if (Slots.empty()) return nullptr;
        const TEntry& Entry = Slots[Probe(Key, false)];
        return !TTraits::IsFree(Entry) && TTraits::KeyOf(Entry) == Key ? &Entry : nullptr;
    }

    // The slot holding Key, else the first free slot on its probe sequence;
    // slot 0 when the sequence has neither (the caller decides what a full
    // table means). The table must have been sized by Init.
    TEntry& SlotFor(std::string_view Key) { return Slots[Probe(Key, true)]; }

    std::uint32_t GetSize() const { return Size; }
    std::uint32_t GetStep() const { return Step; }

private:
    // Step divides Size, so the sequence home, home + Step, ... repeats after
    // Size / Step probes; probing further would only revisit slots.
    std::uint32_t Probe(std::string_view Key, bool AcceptFree) const {
        const std::uint32_t Home = KeyHash(Key) % Size;
        for (std::uint32_t i = 0; i < Size / Step; ++i) {
            const auto Slot = static_cast<std::uint32_t>((Home + std::uint64_t{i} * Step) % Size);
            const TEntry& Entry = Slots[Slot];
            if (TTraits::IsFree(Entry) ? AcceptFree : TTraits::KeyOf(Entry) == Key) return Slot;
        }
        return 0;
    }

    std::vector<TEntry> Slots;
    std::uint32_t Size = 0;
    std::uint32_t Step = 0;
};
