// Little-endian field writing and bounds-checked reading over bytes held in
// memory, for the machine file. The reader never reads past its end: a read
// that does not fit sets Failed and yields zero, so callers check once per
// record instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class TBinaryWriter {
public:
    explicit TBinaryWriter(std::string& Bytes) : Bytes(Bytes) {}

    void U8(std::uint8_t V) { Bytes.push_back(static_cast<char>(V)); }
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
        Bytes.append(V);
    }

private:
    void Unsigned(std::uint64_t V, int Width) {
        for (int i = 0; i < Width; ++i) Bytes.push_back(static_cast<char>((V >> (8 * i)) & 0xFF));
    }
    std::string& Bytes;
};

class TBinaryReader {
public:
    explicit TBinaryReader(std::string_view Bytes) : Bytes(Bytes) {}

    bool Failed = false;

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
