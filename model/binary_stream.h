// Little-endian field writing and bounds-checked reading over bytes held in
// memory, for the machine file. The reader never reads past its end: a read
// that does not fit sets Failed and yields zero, so callers check once per
// record instead of after every field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "model/symbol_set.h"

class TBinaryWriter {
public:
    // Appends to Bytes; Finish trims the spare room grown on the way.
    explicit TBinaryWriter(std::string& Bytes) : Bytes(Bytes), Used(Bytes.size()) {}
    void Finish() { Bytes.resize(Used); }

    void U8(std::uint8_t V) { Unsigned(V, 1); }
    void U16(std::uint16_t V) { Unsigned(V, 2); }
    void I32(std::int32_t V) { Unsigned(static_cast<std::uint32_t>(V), 4); }
    void F64(double V) {
        std::uint64_t Bits;
        std::memcpy(&Bits, &V, sizeof Bits);
        Unsigned(Bits, 8);
    }
    // A text: i32 length, then the bytes.
    void Text(std::string_view V) {
        I32(static_cast<std::int32_t>(V.size()));
        Room(V.size());
        std::memcpy(Bytes.data() + Used, V.data(), V.size());
        Used += V.size();
    }
    // A symbol text: the members of Set in ascending code order.
    void SymbolText(const TSymbolSet& Set) {
        I32(Set.Count());
        Room(256);
        char* Out = Bytes.data() + Used;
        for (int Index = 0; Index < 32; ++Index)
            for (unsigned Bits = Set.Byte(Index); Bits != 0; Bits &= Bits - 1)
                *Out++ = static_cast<char>(Index * 8 + __builtin_ctz(Bits));
        Used = static_cast<std::size_t>(Out - Bytes.data());
    }

private:
    // Grows by doubling, so the checks are per field, not per byte.
    void Room(std::size_t Count) {
        if (Used + Count > Bytes.size()) Bytes.resize(std::max(2 * Bytes.size(), Used + Count + 64));
    }
    void Unsigned(std::uint64_t V, int Width) {
        Room(static_cast<std::size_t>(Width));
        for (int i = 0; i < Width; ++i) Bytes[Used + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
        Used += static_cast<std::size_t>(Width);
    }
    std::string& Bytes;
    std::size_t Used;
};

class TBinaryReader {
public:
    explicit TBinaryReader(std::string_view Bytes, std::size_t Pos = 0) : Bytes(Bytes), Pos(Pos) {}

    bool Failed = false;

    std::size_t Position() const { return Pos; }
    std::size_t Remaining() const { return Bytes.size() - Pos; }
    bool AtEnd() const { return Pos >= Bytes.size(); }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Unsigned(4))); }
    double F64() {
        std::uint64_t Bits = Unsigned(8);
        double V;
        std::memcpy(&V, &Bits, sizeof V);
        return V;
    }
    // A text: a length of 0 or less is the empty text and reads no bytes.
    std::string_view Text() {
        std::int32_t Length = I32();
        if (Failed || Length <= 0) return {};
        return Take(static_cast<std::size_t>(Length));
    }
    std::string_view Take(std::size_t Count) {
        if (Failed || Count > Remaining()) {
            Failed = true;
            return {};
        }
        std::string_view Part = Bytes.substr(Pos, Count);
        Pos += Count;
        return Part;
    }
    // Whether Count records of at least RecordSize bytes could still follow;
    // checked before a table for them is allocated.
    bool CanHold(std::int64_t Count, std::size_t RecordSize) {
        if (Failed) return false;
        if (static_cast<std::uint64_t>(Count) > Remaining() / RecordSize) Failed = true;
        return !Failed;
    }

private:
    std::uint64_t Unsigned(int Width) {
        if (Failed || static_cast<std::size_t>(Width) > Remaining()) {
            Failed = true;
            return 0;
        }
        std::uint64_t V = 0;
        for (int i = 0; i < Width; ++i)
            V |= std::uint64_t{static_cast<unsigned char>(Bytes[Pos + i])} << (8 * i);
        Pos += Width;
        return V;
    }
    std::string_view Bytes;
    std::size_t Pos = 0;
};
