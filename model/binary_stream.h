// Little-endian field writing and bounds-checked reading, for the machine
// file: over bytes held in memory, or front to back through a file. The
// readers never read past their end: a read that does not fit sets Failed
// and yields zero, so callers check once per record instead of after every
// field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_reading.h"
#include "base/large_buffer.h"
#include "model/symbol_set.h"

class TBinaryWriter {
public:
    // Appends to Bytes; Finish trims the spare room grown on the way.
    explicit TBinaryWriter(std::string& Bytes) : Bytes(Bytes), Used(Bytes.size()) {}
    void Finish() { Bytes.resize(Used); }
    std::size_t Position() const { return Used; }
    // Writes over four bytes already written, such as a count only known later.
    void PatchI32(std::size_t At, std::int32_t V) {
        for (int i = 0; i < 4; ++i) Bytes[At + i] = static_cast<char>((static_cast<std::uint32_t>(V) >> (8 * i)) & 0xFF);
    }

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
    // Grows by doubling, so the checks are per field, not per byte; a
    // large file's bytes go into huge pages.
    void Room(std::size_t Count) {
        if (Used + Count <= Bytes.size()) return;
        if (Used + Count > Bytes.capacity()) ReserveLarge(Bytes, std::max(2 * Bytes.capacity(), Used + Count + 64));
        Bytes.resize(Bytes.capacity());
    }
    void Unsigned(std::uint64_t V, int Width) {
        Room(static_cast<std::size_t>(Width));
        for (int i = 0; i < Width; ++i) Bytes[Used + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
        Used += static_cast<std::size_t>(Width);
    }
    std::string& Bytes;
    std::size_t Used;
};

// Little-endian value of Width bytes at Bytes.
inline std::uint64_t LittleEndian(const char* Bytes, int Width) {
    std::uint64_t V = 0;
    for (int i = 0; i < Width; ++i) V |= std::uint64_t{static_cast<unsigned char>(Bytes[i])} << (8 * i);
    return V;
}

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
        std::uint64_t V = LittleEndian(Bytes.data() + Pos, Width);
        Pos += Width;
        return V;
    }
    std::string_view Bytes;
    std::size_t Pos = 0;
};

// The same fields read from a file front to back through a small window, so
// only what the caller keeps is held. Remaining counts to the end of the
// file, so a count is checked against the file's length before anything is
// read for it.
class TFileStreamReader {
public:
    // The window is no larger than the file, and left unfilled until read
    // into: reading many small files costs no more than their bytes.
    explicit TFileStreamReader(TRegularFileReader& File)
        : File(File),
          Capacity(static_cast<std::size_t>(std::clamp<std::uint64_t>(File.Left(), 1, WindowSize))),
          Window(new char[Capacity]) {}

    bool Failed = false;
    // Told the bytes read so far and the file's size at every refill of the
    // window, so a caller can show how far a big file is.
    std::function<void(std::uint64_t Done, std::uint64_t Total)> OnRefill;

    std::uint64_t Remaining() const { return File.Left() + (End - Pos); }
    bool AtEnd() const { return Remaining() == 0; }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Unsigned(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Unsigned(4))); }
    double F64() {
        std::uint64_t Bits = Unsigned(8);
        double V;
        std::memcpy(&V, &Bits, sizeof V);
        return V;
    }
    // The next Count bytes, at most the window's size; valid until the next read.
    std::string_view Take(std::size_t Count) {
        if (Count > Capacity || !Fill(Count)) return {};
        std::string_view Part(Window.get() + Pos, Count);
        Pos += Count;
        return Part;
    }
    // The next Count bytes without reading past them; valid until the next read.
    std::string_view Peek(std::size_t Count) {
        if (Count > Capacity || !Fill(Count)) return {};
        return {Window.get() + Pos, Count};
    }
    // A text as a set of symbols, read in pieces however long it is; a
    // length of 0 or less is the empty text and reads no bytes.
    TSymbolSet SymbolText() {
        std::int32_t Length = I32();
        return Symbols(Length);
    }
    // The same after its length was read.
    TSymbolSet Symbols(std::int32_t Length) {
        TSymbolSet Set;
        if (Failed || Length <= 0) return Set;
        if (static_cast<std::uint64_t>(Length) > Remaining()) {
            Failed = true;
            return Set;
        }
        for (auto Left = static_cast<std::size_t>(Length); Left > 0;) {
            std::string_view Piece = Take(std::min(Left, Capacity));
            if (Failed) return Set;
            for (char C : Piece) Set.Include(static_cast<unsigned char>(C));
            Left -= Piece.size();
        }
        return Set;
    }
    bool CanHold(std::int64_t Count, std::size_t RecordSize) {
        if (Failed) return false;
        if (static_cast<std::uint64_t>(Count) > Remaining() / RecordSize) Failed = true;
        return !Failed;
    }

private:
    static constexpr std::size_t WindowSize = 1 << 16;

    // At least Count bytes in the window; false (and Failed) when the file
    // has fewer left or cannot be read.
    bool Fill(std::size_t Count) {
        if (Failed) return false;
        if (End - Pos >= Count) return true;
        if (Count > Remaining()) {
            Failed = true;
            return false;
        }
        std::memmove(Window.get(), Window.get() + Pos, End - Pos);
        End -= Pos;
        Pos = 0;
        const auto More = static_cast<std::size_t>(std::min<std::uint64_t>(Capacity - End, File.Left()));
        if (!File.Read(Window.get() + End, More)) {
            Failed = true;
            return false;
        }
        End += More;
        if (OnRefill) OnRefill(File.Size() - File.Left(), File.Size());
        return true;
    }
    std::uint64_t Unsigned(int Width) {
        if (!Fill(static_cast<std::size_t>(Width))) return 0;
        std::uint64_t V = LittleEndian(Window.get() + Pos, Width);
        Pos += static_cast<std::size_t>(Width);
        return V;
    }
    TRegularFileReader& File;
    std::size_t Capacity;
    std::unique_ptr<char[]> Window;
    std::size_t Pos = 0;
    std::size_t End = 0;
};
