// A set of the 256 byte values: alphabets and transition labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TSymbolSet {
public:
    TSymbolSet() = default;

    // The set of the bytes of Text; order and repetition do not matter.
    static TSymbolSet FromText(std::string_view Text) {
        TSymbolSet Set;
        for (unsigned char C : Text) Set.Include(C);
        return Set;
    }
    // Every code from First to Last inclusive.
    static TSymbolSet Range(unsigned char First, unsigned char Last) {
        TSymbolSet Set;
        for (unsigned C = First; C <= Last; ++C) Set.Include(static_cast<unsigned char>(C));
        return Set;
    }

    bool Contains(unsigned char C) const { return (Words[C >> 6] >> (C & 63)) & 1u; }
    void Include(unsigned char C) { Words[C >> 6] |= std::uint64_t{1} << (C & 63); }
    void Exclude(unsigned char C) { Words[C >> 6] &= ~(std::uint64_t{1} << (C & 63)); }
    void Clear() { *this = TSymbolSet(); }

    bool IsEmpty() const { return (Words[0] | Words[1] | Words[2] | Words[3]) == 0; }
    int Count() const {
        int N = 0;
        for (auto W : Words) N += __builtin_popcountll(W);
        return N;
    }

    TSymbolSet operator|(const TSymbolSet& O) const {
        TSymbolSet R;
        for (int i = 0; i < 4; ++i) R.Words[i] = Words[i] | O.Words[i];
        return R;
    }
    TSymbolSet operator-(const TSymbolSet& O) const {
        TSymbolSet R;
        for (int i = 0; i < 4; ++i) R.Words[i] = Words[i] & ~O.Words[i];
        return R;
    }
    TSymbolSet operator&(const TSymbolSet& O) const {
        TSymbolSet R;
        for (int i = 0; i < 4; ++i) R.Words[i] = Words[i] & O.Words[i];
        return R;
    }
    TSymbolSet& operator|=(const TSymbolSet& O) { return *this = *this | O; }
    bool operator==(const TSymbolSet& O) const = default;

    // One character per member, in ascending code order.
    std::string ToText() const {
        std::string Text;
        for (unsigned C = 0; C < 256; ++C)
            if (Contains(static_cast<unsigned char>(C))) Text.push_back(static_cast<char>(C));
        return Text;
    }

    // Members 64 x Index to 64 x Index + 63, one bit each (lowest code in bit 0).
    std::uint64_t Word(int Index) const { return Words[Index]; }

    // Bit n of the 32-byte form: byte n div 8, bit n mod 8.
    std::uint8_t Byte(int Index) const { return static_cast<std::uint8_t>(Words[Index >> 3] >> ((Index & 7) * 8)); }

private:
    std::uint64_t Words[4] = {0, 0, 0, 0};
};
