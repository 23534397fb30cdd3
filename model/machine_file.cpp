// The ".mch" machine file: TMachine::SaveToFile and LoadMachineFile.
//
// Layout (little-endian): the magic as an i32-length text, then sections
// tagged by a u16: 1 states, 2 transitions, 4 alphabet and first-state arrow
// angle. The writer produces 1, 2, 4; the reader takes them in any order,
// each at most once, and stops at the end of the file.
//
// A nondeterministic machine, or one whose states have names, is written in
// the second form of the file (docs/machine_file.md): its own magic, which
// readers of the first form refuse as an unknown file type, the same three
// sections (a transition kind 2 reads nothing), then 5 the machine's kind and
// 6 the states' names. A deterministic machine without names is written in
// the first form, byte for byte as ever.
//
// Saving goes through ReplaceFileContents (model/file_saving.h), so a
// failure never leaves the old file damaged.
// Loading reads the file front to back and stops at its first wrong bytes;
// every count and length is checked against the bytes left in the file, and
// memory is taken only for the records actually read.

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "base/large_buffer.h"
#include "model/binary_stream.h"
#include "model/file_saving.h"
#include "model/machine.h"
#include "model/selection.h"
#include "model/machine_records.h"

namespace {

constexpr std::string_view MachineMagic = "ZEM MACHINE FILE VERSION 1.0";
constexpr std::string_view ExtendedMagic = "ZEM MACHINE FILE VERSION 2.0";

constexpr std::uint16_t StatesTag = 1;
constexpr std::uint16_t TransitionsTag = 2;
constexpr std::uint16_t AlphabetTag = 4;
constexpr std::uint16_t MachineKindTag = 5;  // second form only
constexpr std::uint16_t NamesTag = 6;        // second form only

// Fixed part of a record; a transition record adds its symbol text.
constexpr std::size_t StateRecordSize = 14;
constexpr std::size_t TransitionRecordMinSize = 31;

// How many records ahead the states of large machines are fetched.
constexpr std::size_t PrefetchDistance = 8;

const std::string SaveCaption = "machine_save_to_file_caption";
const std::string LoadCaption = "machine_load_from_file_caption";

// ---------------------------------------------------------------- writing

// Position of each state in the list, first position kept, for naming the
// ends of transitions. Open addressing in one flat array: no allocation per
// state, so large machines save in linear time.
class TStateIndex {
public:
    explicit TStateIndex(const TMachine& Machine) {
        std::size_t Size = 16;
        Shift = 60;
        while (Size < 2 * Machine.States.size()) {
            Size *= 2;
            --Shift;
        }
        Slots.assign(Size, TSlot{});
        Mask = Size - 1;
        for (std::size_t i = 0; i < Machine.States.size(); ++i) {
            if (i + PrefetchDistance < Machine.States.size())
                __builtin_prefetch(&Slots[Home(Machine.States[i + PrefetchDistance].get())]);
            std::size_t Slot = Find(Machine.States[i].get());
            if (!Slots[Slot].State) Slots[Slot] = {Machine.States[i].get(), static_cast<std::int32_t>(i)};
        }
    }
    // Asks for the slots of a transition's ends before they are needed.
    void Prefetch(const TTransition* Transition) const {
        __builtin_prefetch(&Slots[Home(Transition->Source)]);
        __builtin_prefetch(&Slots[Home(Transition->Target)]);
    }
    // -1 for a state that is not in the list.
    std::int32_t Of(const TState* State) const {
        const TSlot& Slot = Slots[Find(State)];
        return Slot.State ? Slot.Index : -1;
    }

private:
    struct TSlot {
        const TState* State = nullptr;
        std::int32_t Index = -1;
    };
    std::size_t Home(const TState* State) const {
        // Fibonacci hashing: the high bits of the product mix every bit of
        // the address (its low bits alone would follow the allocator's stride).
        auto Key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(State));
        return static_cast<std::size_t>((Key * 0x9E3779B97F4A7C15ULL) >> Shift);
    }
    std::size_t Find(const TState* State) const {
        std::size_t Slot = Home(State);
        while (Slots[Slot].State && Slots[Slot].State != State) Slot = (Slot + 1) & Mask;
        return Slot;
    }
    std::vector<TSlot> Slots;
    std::size_t Mask = 0;
    int Shift = 60;
};

}  // namespace

std::string SerializeMachine(const TMachine& Machine, const TSelection* Selection) {
    const TSelection None;
    if (!Selection) Selection = &None;
    const TStateIndex StateIndex(Machine);
    const bool Extended = Machine.Nondeterministic || Machine.HasNames();
    TMachineFileWriter Out(Machine.States.size(), Machine.Transitions.size(), Extended);
    Out.BeginStates();
    for (const auto& S : Machine.States) Out.State(S->X, S->Y, Selection->Has(S.get()), S->Kind);
    Out.BeginTransitions();
    for (std::size_t i = 0; i < Machine.Transitions.size(); ++i) {
        if (i + PrefetchDistance < Machine.Transitions.size()) StateIndex.Prefetch(Machine.Transitions[i + PrefetchDistance]);
        const TTransition& E = *Machine.Transitions[i];
        Out.Transition(StateIndex.Of(E.Source), StateIndex.Of(E.Target), E.Symbols, E.Angle, Selection->Has(&E), E.Radius,
                  E.ShowLabel, E.Kind);
    }
    if (!Extended) return Out.Finish(Machine.Alphabet, Machine.FirstStateArrowAngle);
    std::vector<std::pair<std::int32_t, std::string_view>> Names;
    for (std::size_t i = 0; i < Machine.States.size(); ++i)
        if (!Machine.States[i]->Name.empty()) Names.emplace_back(static_cast<std::int32_t>(i), Machine.States[i]->Name);
    return Out.Finish(Machine.Alphabet, Machine.FirstStateArrowAngle, Machine.Nondeterministic, Names);
}

TMachineFileWriter::TMachineFileWriter(std::size_t States, std::size_t Transitions, bool Extended) {
    ReserveLarge(Bytes, 64 + States * StateRecordSize + Transitions * (TransitionRecordMinSize + 4));
    Out.Text(Extended ? ExtendedMagic : MachineMagic);
}

void TMachineFileWriter::BeginSection(std::uint16_t Tag) {
    CloseSection();
    Out.U16(Tag);
    CountAt = Out.Position();
    Out.I32(0);
    Count = 0;
    Open = true;
}

void TMachineFileWriter::CloseSection() {
    if (Open) Out.PatchI32(CountAt, Count);
    Open = false;
}

void TMachineFileWriter::BeginStates() { BeginSection(StatesTag); }

void TMachineFileWriter::State(std::int32_t X, std::int32_t Y, bool Selected, TStateKind Kind) {
    Out.I32(Count++);
    Out.I32(X);
    Out.I32(Y);
    Out.U8(Selected ? 1 : 0);
    Out.U8(static_cast<std::uint8_t>(Kind));
}

void TMachineFileWriter::BeginTransitions() { BeginSection(TransitionsTag); }

void TMachineFileWriter::Transition(std::int32_t Source, std::int32_t Target, const TSymbolSet& Symbols, double Angle,
                               bool Selected, std::int32_t Radius, bool ShowLabel, TTransitionKind Kind) {
    Out.I32(Count++);
    Out.I32(Source);
    Out.I32(Target);
    Out.SymbolText(Symbols);
    Out.F64(Angle);
    Out.U8(Selected ? 1 : 0);
    Out.I32(Radius);
    Out.U8(ShowLabel ? 1 : 0);
    Out.U8(static_cast<std::uint8_t>(Kind));
}

std::string TMachineFileWriter::Finish(const TSymbolSet& Alphabet, double FirstStateArrowAngle) {
    CloseSection();
    Out.U16(AlphabetTag);
    Out.SymbolText(Alphabet);
    Out.F64(FirstStateArrowAngle);
    Out.Finish();
    return std::move(Bytes);
}

std::string TMachineFileWriter::Finish(const TSymbolSet& Alphabet, double FirstStateArrowAngle, bool Nondeterministic,
                                       std::span<const std::pair<std::int32_t, std::string_view>> Names) {
    CloseSection();
    Out.U16(AlphabetTag);
    Out.SymbolText(Alphabet);
    Out.F64(FirstStateArrowAngle);
    Out.U16(MachineKindTag);
    Out.U8(Nondeterministic ? 1 : 0);
    Out.U16(NamesTag);
    Out.I32(static_cast<std::int32_t>(Names.size()));
    for (const auto& [State, Name] : Names) {
        Out.I32(State);
        Out.Text(Name.substr(0, MaxStateNameBytes));
    }
    Out.Finish();
    return std::move(Bytes);
}

namespace {

// ---------------------------------------------------------------- reading
//
// A first pass reads the file front to back and checks its structure: the
// magic first, then each section as its counts allow, so a foreign or
// damaged file ends the read at its first wrong bytes. The records it meets
// are copied into one buffer per section, a transition's symbols written
// as a set when they are many (never longer than in the file); the machine
// is built from those buffers in a second pass. Nothing is held that the
// records read so far do not need, whatever a count or the file's length
// claims.

// Where each record starts in its section's buffer (just after its index
// field), by index.
using TRecordTable = std::vector<std::size_t>;

struct TSection {
    std::string Bytes;
    TRecordTable Records;
};

// A state's name as read: where its bytes are in the names' buffer.
struct TNameRecord {
    std::int32_t State;
    std::uint32_t At, Length;
};

struct TFileContents {
    bool Extended = false;  // the second form of the file
    bool HasStates = false;
    bool HasTransitions = false;
    bool HasAlphabet = false;
    bool HasKind = false;
    bool HasNames = false;
    bool Nondeterministic = false;
    std::string NameBytes;
    std::vector<TNameRecord> Names;
    TSection States;
    TSection Transitions;
    TSymbolSet Alphabet;
    double FirstStateArrowAngle = 0.0;
};

// Why reading ended.
enum class TReadEnd { EndOfFile, ReadError, UnknownFileType, DataCorruption };

TSymbolSet ReadSymbolText(TBinaryReader& In) { return TSymbolSet::FromText(In.Text()); }

// The record indices met so far in a section, so that a repeated one is
// found at once. Writers number records 0, 1, 2, ...: while they come in
// that order nothing is stored; others go into a hash set that grows with
// the records read, never with the count the file claims.
class TSeenIndices {
public:
    // False when Index was met before.
    bool Add(std::uint32_t Index) {
        if (Index < Prefix) return false;
        if (Used == 0 && Index == Prefix) {
            ++Prefix;
            return true;
        }
        if (2 * (Used + 1) > Slots.size()) Grow();
        std::uint32_t& Slot = Slots[Find(Index)];
        if (Slot != 0) return false;
        Slot = Index + 1;
        ++Used;
        return true;
    }

private:
    std::size_t Find(std::uint32_t Index) const {
        std::size_t Slot = (Index * 0x9E3779B1u) & Mask;
        while (Slots[Slot] != 0 && Slots[Slot] != Index + 1) Slot = (Slot + 1) & Mask;
        return Slot;
    }
    void Grow() {
        std::vector<std::uint32_t> Old(std::max<std::size_t>(64, 2 * Slots.size()), 0);
        Old.swap(Slots);
        Mask = Slots.size() - 1;
        for (std::uint32_t Stored : Old)
            if (Stored != 0) Slots[Find(Stored - 1)] = Stored;
    }
    std::uint32_t Prefix = 0;        // 0 .. Prefix-1 met, in order
    std::vector<std::uint32_t> Slots;  // index + 1; 0 is a free slot
    std::size_t Mask = 0;
    std::size_t Used = 0;
};

// Appending to a section's buffer: the string grows its room by doubling
// without touching it, so the buffer takes only the memory of what it holds.
void AppendI32(std::string& Out, std::int32_t V) {
    auto U = static_cast<std::uint32_t>(V);
    const char Bytes[4] = {static_cast<char>(U), static_cast<char>(U >> 8), static_cast<char>(U >> 16),
                           static_cast<char>(U >> 24)};
    Out.append(Bytes, 4);
}

constexpr std::int32_t TextKeptAsItIs = 256;

// A symbol text. One of up to 256 bytes is kept as it is; a longer one
// (codes repeat) is read in pieces and kept as its set, members in code
// order as the writer puts them, so no record grows beyond 256 symbols.
void CopySymbolText(TFileStreamReader& In, std::string& Out) {
    const std::int32_t Length = In.I32();
    if (Length <= TextKeptAsItIs) {
        AppendI32(Out, Length);
        if (Length > 0) Out += In.Take(static_cast<std::size_t>(Length));
        return;
    }
    const TSymbolSet Set = In.Symbols(Length);
    AppendI32(Out, Set.Count());
    for (int Code = 0; Code < 256; ++Code)
        if (Set.Contains(static_cast<unsigned char>(Code))) Out.push_back(static_cast<char>(Code));
}

// Records come with their own index, in any order; each index must name a
// fresh slot of the section. CopyFields copies the rest of a record from the
// file to the section's buffer; SkipFields steps over it there.
template <typename TCopyFields, typename TSkipFields>
TReadEnd ReadRecords(TFileStreamReader& In, std::size_t MinRecordSize, TSection& Section, TCopyFields CopyFields,
                     TSkipFields SkipFields) {
    std::int32_t Count = In.I32();
    if (In.Failed) return TReadEnd::ReadError;
    if (Count <= 0) return TReadEnd::EndOfFile;
    if (!In.CanHold(Count, MinRecordSize)) return TReadEnd::ReadError;
    TSeenIndices Seen;
    std::string& Out = Section.Bytes;
    // The copy is never longer than the bytes left in the file, so room for
    // those is never outgrown; capped, so that a file far larger than its
    // machine takes no more memory than the records read.
    constexpr std::uint64_t RoomCap = std::uint64_t{1} << 28;
    ReserveLarge(Out, static_cast<std::size_t>(std::min(In.Remaining(), RoomCap)));
    for (std::int32_t i = 0; i < Count; ++i) {
        std::int32_t K = In.I32();
        if (In.Failed) return TReadEnd::ReadError;
        if (K < 0 || K > Count - 1 || !Seen.Add(static_cast<std::uint32_t>(K))) return TReadEnd::DataCorruption;
        AppendI32(Out, K);
        CopyFields(In, Out);
        if (In.Failed) return TReadEnd::ReadError;
    }
    // Every index 0 .. Count-1 came exactly once: the table is what the
    // records read need.
    Section.Records = LargeVector<std::size_t>(static_cast<std::size_t>(Count), 0);
    TBinaryReader Records(Section.Bytes);
    while (!Records.AtEnd()) {
        std::int32_t K = Records.I32();
        Section.Records[static_cast<std::size_t>(K)] = Records.Position();
        SkipFields(Records);
    }
    return TReadEnd::EndOfFile;
}

// x, y, selected, kind.
void CopyStateFields(TFileStreamReader& In, std::string& Out) { Out += In.Take(StateRecordSize - 4); }
void SkipStateFields(TBinaryReader& In) { In.Take(StateRecordSize - 4); }

// source, target, symbols, angle, selected, radius, show label, kind. A
// record whose text is kept as it is goes over in one piece.
void CopyTransitionFields(TFileStreamReader& In, std::string& Out) {
    constexpr std::size_t Tail = 8 + 1 + 4 + 1 + 1;
    const std::string_view Head = In.Peek(12);
    if (In.Failed) return;
    const auto Length = static_cast<std::int32_t>(LittleEndian(Head.data() + 8, 4));
    if (Length >= 0 && Length <= TextKeptAsItIs) {
        Out += In.Take(12 + static_cast<std::size_t>(Length) + Tail);
        return;
    }
    Out += In.Take(8);
    CopySymbolText(In, Out);
    Out += In.Take(Tail);
}
void SkipTransitionFields(TBinaryReader& In) {
    In.Take(8);
    In.Text();
    In.Take(8 + 1 + 4 + 1 + 1);
}

// The magic: its length decides before any of its bytes are read. Both
// forms' magics have the same length.
TReadEnd ReadMagic(TFileStreamReader& In, bool& Extended) {
    std::int32_t Length = In.I32();
    if (In.Failed) return TReadEnd::ReadError;
    if (Length <= 0) return TReadEnd::UnknownFileType;
    if (static_cast<std::uint64_t>(Length) > In.Remaining()) return TReadEnd::ReadError;
    if (static_cast<std::size_t>(Length) != MachineMagic.size()) return TReadEnd::UnknownFileType;
    const std::string_view Magic = In.Take(MachineMagic.size());
    Extended = Magic == ExtendedMagic;
    return Magic == MachineMagic || Extended ? TReadEnd::EndOfFile : TReadEnd::UnknownFileType;
}

// The names section: a count, then per name the state's index and the name
// as a text of 1 to MaxStateNameBytes bytes. Indices are checked against the
// states once every section is read.
TReadEnd ReadNames(TFileStreamReader& In, TFileContents& C) {
    const std::int32_t Count = In.I32();
    if (In.Failed) return TReadEnd::ReadError;
    if (Count <= 0) return TReadEnd::EndOfFile;
    if (!In.CanHold(Count, 8)) return TReadEnd::ReadError;
    for (std::int32_t i = 0; i < Count; ++i) {
        const std::int32_t State = In.I32();
        const std::int32_t Length = In.I32();
        if (In.Failed) return TReadEnd::ReadError;
        if (State < 0 || Length <= 0 || static_cast<std::size_t>(Length) > MaxStateNameBytes)
            return TReadEnd::DataCorruption;
        if (static_cast<std::uint64_t>(Length) > In.Remaining()) return TReadEnd::ReadError;
        const std::string_view Name = In.Take(static_cast<std::size_t>(Length));
        if (In.Failed) return TReadEnd::ReadError;
        C.Names.push_back({State, static_cast<std::uint32_t>(C.NameBytes.size()), static_cast<std::uint32_t>(Length)});
        C.NameBytes += Name;
    }
    return TReadEnd::EndOfFile;
}

// Reads sections until the end of the file or a reason to stop. A section
// counts as read only when it was read whole.
TReadEnd ReadSections(TFileStreamReader& In, TFileContents& C) {
    if (TReadEnd End = ReadMagic(In, C.Extended); End != TReadEnd::EndOfFile) return End;
    while (!In.AtEnd()) {
        std::uint16_t Tag = In.U16();
        if (In.Failed) return TReadEnd::ReadError;
        if (C.Extended && Tag == MachineKindTag && !C.HasKind) {
            const std::uint8_t Kind = In.U8();
            if (In.Failed) return TReadEnd::ReadError;
            if (Kind > 1) return TReadEnd::DataCorruption;
            C.Nondeterministic = Kind == 1;
            C.HasKind = true;
        } else if (C.Extended && Tag == NamesTag && !C.HasNames) {
            if (TReadEnd End = ReadNames(In, C); End != TReadEnd::EndOfFile) return End;
            C.HasNames = true;
        } else if (Tag == AlphabetTag && !C.HasAlphabet) {
            TSymbolSet Alphabet = In.SymbolText();
            if (In.Failed) return TReadEnd::ReadError;
            if (Alphabet.IsEmpty()) return TReadEnd::DataCorruption;
            C.Alphabet = Alphabet;
            C.FirstStateArrowAngle = In.F64();
            if (In.Failed) return TReadEnd::ReadError;
            C.HasAlphabet = true;
        } else if (Tag == StatesTag && !C.HasStates) {
            TReadEnd End = ReadRecords(In, StateRecordSize, C.States, CopyStateFields, SkipStateFields);
            if (End != TReadEnd::EndOfFile) return End;
            C.HasStates = true;
        } else if (Tag == TransitionsTag && !C.HasTransitions) {
            TReadEnd End = ReadRecords(In, TransitionRecordMinSize, C.Transitions, CopyTransitionFields, SkipTransitionFields);
            if (End != TReadEnd::EndOfFile) return End;
            C.HasTransitions = true;
        } else {
            return TReadEnd::UnknownFileType;
        }
    }
    return TReadEnd::EndOfFile;
}

// Every transition must join two states of the file; the writer puts -1 for
// an end it could not find, and such a transition cannot be built. Lists
// each state's own transitions on the way, in file order.
bool ListOwnTransitions(const TFileContents& C, std::vector<std::uint32_t>& OwnStart, std::vector<std::int32_t>& Own) {
    const std::size_t States = C.States.Records.size();
    auto IsState = [&](std::int32_t Index) { return Index >= 0 && static_cast<std::size_t>(Index) < States; };
    auto SourceOf = [&](std::size_t k) { return TBinaryReader(C.Transitions.Bytes, C.Transitions.Records[k]).I32(); };
    OwnStart = LargeVector<std::uint32_t>(States + 1, 0);
    for (std::size_t k = 0; k < C.Transitions.Records.size(); ++k) {
        TBinaryReader In(C.Transitions.Bytes, C.Transitions.Records[k]);
        std::int32_t Source = In.I32();
        std::int32_t Target = In.I32();
        if (!IsState(Source) || !IsState(Target)) return false;
        ++OwnStart[static_cast<std::size_t>(Source) + 1];
    }
    for (std::size_t s = 1; s <= States; ++s) OwnStart[s] += OwnStart[s - 1];
    Own = LargeVector<std::int32_t>(C.Transitions.Records.size());
    std::vector<std::uint32_t> Fill(OwnStart.begin(), OwnStart.end() - 1);
    for (std::size_t k = 0; k < C.Transitions.Records.size(); ++k) Own[Fill[SourceOf(k)]++] = static_cast<std::int32_t>(k);
    return true;
}

// The fields after an event's symbol text: angle, selected, radius, show
// label, kind.
void ReadTransitionTail(TBinaryReader& Record, TTransitionFields& E, bool Extended) {
    E.Angle = Record.F64();
    Record.U8();  // selected: after loading nothing is selected
    E.Radius = Record.I32();
    E.ShowLabel = Record.U8() != 0;
    const std::uint8_t Kind = Record.U8();
    E.Kind = static_cast<TTransitionKind>(Extended ? Kind : Kind % 2);
}

// What the second form asks beyond the first: state kinds 0 to 3,
// transition kinds 0 to 2, a transition reading nothing only in a
// nondeterministic machine and with no symbols, each name on a state of the
// file and no state named twice.
bool CheckExtended(const TFileContents& C) {
    for (std::size_t State : C.States.Records)
        if (static_cast<unsigned char>(C.States.Bytes[State + StateRecordSize - 5]) > 3) return false;
    for (std::size_t At : C.Transitions.Records) {
        TBinaryReader Record(C.Transitions.Bytes, At);
        Record.Take(8);
        const std::int32_t Length = Record.I32();
        Record.Take(Length > 0 ? static_cast<std::size_t>(Length) : 0);
        Record.Take(8 + 1 + 4 + 1);
        const std::uint8_t Kind = Record.U8();
        if (Kind > 2) return false;
        if (Kind == ekEpsilon && (Length > 0 || !C.Nondeterministic)) return false;
    }
    std::vector<std::int32_t> Named;
    Named.reserve(C.Names.size());
    for (const TNameRecord& Name : C.Names) {
        if (static_cast<std::size_t>(Name.State) >= C.States.Records.size()) return false;
        Named.push_back(Name.State);
    }
    std::sort(Named.begin(), Named.end());
    return std::adjacent_find(Named.begin(), Named.end()) == Named.end();
}

}  // namespace

TStateFields TMachineRecords::State(std::int32_t Index) const {
    TBinaryReader Record(StateBytes, StateAt[static_cast<std::size_t>(Index)]);
    TStateFields S;
    S.X = Record.I32();
    S.Y = Record.I32();
    Record.U8();  // selected
    S.Kind = static_cast<TStateKind>(Record.U8() % 4);
    return S;
}

TTransitionFields TMachineRecords::Transition(std::int32_t Index) const {
    TBinaryReader Record(TransitionBytes, TransitionAt[static_cast<std::size_t>(Index)]);
    TTransitionFields E;
    E.Source = Record.I32();
    E.Target = Record.I32();
    E.Symbols = ReadSymbolText(Record);
    ReadTransitionTail(Record, E, Extended);
    return E;
}

std::string_view TMachineRecords::Name(std::int32_t State) const {
    const auto Found = std::lower_bound(NameAt.begin(), NameAt.end(), State,
                                        [](const TNameSpan& Name, std::int32_t Index) { return Name.State < Index; });
    if (Found == NameAt.end() || Found->State != State) return {};
    return std::string_view(NameBytes).substr(Found->At, Found->Length);
}

bool TMachineRecords::IsComplete() const {
    if (Nondeterministic) return true;
    if (StateCount() == 0) return false;
    for (std::int32_t s = 0; s < StateCount(); ++s) {
        if (OwnTransitions(s).empty()) return false;
        TSymbolSet Used;
        bool HasElse = false;
        for (std::int32_t k : OwnTransitions(s)) {
            const TStep E = Step(k);
            if (E.Kind == ekElse) HasElse = true;
            else
                for (char C : E.Symbols) Used.Include(static_cast<unsigned char>(C));
        }
        if (!HasElse && !(Alphabet - Used).IsEmpty()) return false;
    }
    return true;
}

bool SaveMachineFileBytes(const std::string& FileName, const std::string& Bytes, TFileReport& Report) {
    TSaveResult Result;
    try {
        Result = ReplaceFileContents(FileName, Bytes);
    } catch (...) {
        // Out of memory or a path the library refuses: the old file is intact.
        Result = TSaveResult::WriteFailed;
    }
    switch (Result) {
        case TSaveResult::Saved:
            return true;
        case TSaveResult::Unwritable:
            Report.ShowError(SaveCaption, "machine_save_to_file_error_unwritable");
            return false;
        case TSaveResult::WriteFailed:
            Report.ShowError(SaveCaption, "machine_save_to_file_error_write");
            return false;
    }
    return false;
}

bool TMachine::SaveToFile(const std::string& FileName, TFileReport& Report, const TSelection* Selection) const {
    std::string Bytes;
    try {
        TMachineGuard Guard(MachineLock());
        Bytes = SerializeMachine(*this, Selection);
    } catch (...) {
        Report.ShowError(SaveCaption, "machine_save_to_file_error_write");
        return false;
    }
    return SaveMachineFileBytes(FileName, Bytes, Report);
}

namespace {

// Counts what passes through, so the caller learns whether anything was said.
class TCountingReport final : public TFileReport {
public:
    explicit TCountingReport(TFileReport& Report) : Report(Report) {}
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override {
        ++Count;
        Report.ShowError(CaptionKey, MessageKey);
    }
    void Progress(std::uint64_t Done, std::uint64_t Total) override { Report.Progress(Done, Total); }
    int Count = 0;

private:
    TFileReport& Report;
};

}  // namespace

struct TMachineRecordsReader {
    static std::unique_ptr<TMachineRecords> Read(const std::string& FileName, TFileReport& Report) {
        TRegularFileReader File;
        if (File.Open(FileName) != TReadStatus::Ok) {
            const bool Missing = !NameExists(FileName);
            Report.ShowError(LoadCaption, Missing ? "machine_load_from_file_error_not_exists"
                                                  : "machine_load_from_file_error_read");
            return nullptr;
        }
        return Read(File, Report);
    }
    static std::unique_ptr<TMachineRecords> Read(TRegularFileReader& File, TFileReport& Report) {
        try {
            TFileContents Contents;
            TFileStreamReader In(File);
            In.OnRefill = [&Report](std::uint64_t Done, std::uint64_t Total) { Report.Progress(Done, Total); };
            switch (ReadSections(In, Contents)) {
                case TReadEnd::EndOfFile:
                    break;
                case TReadEnd::ReadError:
                    Report.ShowError(LoadCaption, "machine_load_from_file_error_read");
                    return nullptr;
                case TReadEnd::UnknownFileType:
                    Report.ShowError(LoadCaption, "machine_load_from_file_error_unknow_filetype");
                    break;  // a complete machine read before the stray tag is still built
                case TReadEnd::DataCorruption:
                    Report.ShowError(LoadCaption, "machine_load_from_file_error_data_corruption");
                    return nullptr;
            }
            if (!(Contents.HasStates && Contents.HasTransitions && Contents.HasAlphabet)) return nullptr;
            auto Records = std::make_unique<TMachineRecords>();
            if (!ListOwnTransitions(Contents, Records->OwnStart, Records->Own) ||
                (Contents.Extended && !CheckExtended(Contents))) {
                Report.ShowError(LoadCaption, "machine_load_from_file_error_data_corruption");
                return nullptr;
            }
            Records->Extended = Contents.Extended;
            Records->Nondeterministic = Contents.Nondeterministic;
            Records->NameBytes = std::move(Contents.NameBytes);
            for (const TNameRecord& Name : Contents.Names)
                Records->NameAt.push_back({Name.State, Name.At, Name.Length});
            std::sort(Records->NameAt.begin(), Records->NameAt.end(),
                      [](const auto& L, const auto& R) { return L.State < R.State; });
            Records->Alphabet = Contents.Alphabet;
            Records->FirstStateArrowAngle = Contents.FirstStateArrowAngle;
            Records->StateBytes = std::move(Contents.States.Bytes);
            Records->StateAt = std::move(Contents.States.Records);
            Records->TransitionBytes = std::move(Contents.Transitions.Bytes);
            Records->TransitionAt = std::move(Contents.Transitions.Records);
            return Records;
        } catch (const std::bad_alloc&) {
            Report.ShowError(LoadCaption, "not_enough_memory");
            return nullptr;
        } catch (...) {
            // A length the library refuses while reading.
            Report.ShowError(LoadCaption, "machine_load_from_file_error_read");
            return nullptr;
        }
    }
};

namespace {

// In a large machine the target of a transition is anywhere in memory, and
// computing its direction waits for it. Asking for it a few records ahead
// keeps that wait from growing with the machine.
void PrefetchTarget(const TMachineRecords& Records, std::int32_t k, const std::vector<std::unique_ptr<TState>>& States) {
    if (k >= Records.TransitionCount()) return;
    __builtin_prefetch(States[static_cast<std::size_t>(Records.Step(k).Target)].get());
}

std::unique_ptr<TMachine> BuildMachine(const TMachineRecords& Records, const TPictureSource* GraphicLibrary) {
    auto Machine = std::make_unique<TMachine>(GraphicLibrary);
    // Nobody else sees the new machine yet, but the pictures of its
    // arrows come from the library the drawing thread uses. Without a
    // library (the command-line tool, which may load files on several
    // threads at once) there is nothing to guard.
    std::unique_lock<std::recursive_mutex> Guard(MachineLock(), std::defer_lock);
    if (GraphicLibrary) Guard.lock();
    Machine->Alphabet = Records.Alphabet;
    Machine->FirstStateArrowAngle = Records.FirstStateArrowAngle;
    Machine->Nondeterministic = Records.IsNondeterministic();
    auto& States = Machine->States;
    States.reserve(static_cast<std::size_t>(Records.StateCount()));
    for (std::int32_t k = 0; k < Records.StateCount(); ++k) {
        const TStateFields Fields = Records.State(k);
        auto State = std::make_unique<TState>(Fields.X, Fields.Y, GraphicLibrary);
        State->Kind = Fields.Kind;
        if (Records.HasNames()) State->Name = Records.Name(k);
        State->Transitions.reserve(Records.OwnTransitions(k).size());
        States.push_back(std::move(State));
    }
    Machine->Transitions.reserve(static_cast<std::size_t>(Records.TransitionCount()));
    for (std::int32_t k = 0; k < Records.TransitionCount(); ++k) {
        PrefetchTarget(Records, k + static_cast<std::int32_t>(PrefetchDistance), States);
        const TTransitionFields Fields = Records.Transition(k);
        TState* Source = States[static_cast<std::size_t>(Fields.Source)].get();
        auto Transition = std::make_unique<TTransition>(Source, States[static_cast<std::size_t>(Fields.Target)].get(),
                                                   GraphicLibrary);
        Transition->Symbols = Fields.Symbols;
        Transition->Angle = Fields.Angle;
        Transition->Radius = Fields.Radius;
        Transition->ShowLabel = Fields.ShowLabel;
        Transition->Kind = Fields.Kind;
        Transition->UpdateGeometry();  // a line takes its direction from its ends, a loop keeps its angle
        Machine->Transitions.push_back(Transition.get());
        Source->AttachTransition(std::move(Transition));
    }
    return Machine;
}

std::unique_ptr<TMachine> ReadMachine(const std::string& FileName, const TPictureSource* GraphicLibrary,
                                      TFileReport& Report) {
    std::unique_ptr<TMachineRecords> Records = TMachineRecordsReader::Read(FileName, Report);
    if (!Records) return nullptr;
    try {
        return BuildMachine(*Records, GraphicLibrary);
    } catch (const std::bad_alloc&) {
        // The partial machine goes with the unwinding.
        Report.ShowError(LoadCaption, "not_enough_memory");
        return nullptr;
    } catch (...) {
        Report.ShowError(LoadCaption, "machine_load_from_file_error_read");
        return nullptr;
    }
}

}  // namespace

std::unique_ptr<TMachine> MachineOfRecords(const TMachineRecords& Records, const TPictureSource* GraphicLibrary) {
    return BuildMachine(Records, GraphicLibrary);
}

TMachineFileLoad LoadMachineFile(const std::string& FileName, const TPictureSource* GraphicLibrary,
                                 TFileReport& Report) {
    TCountingReport Counted(Report);
    TMachineFileLoad Result;
    Result.Machine = ReadMachine(FileName, GraphicLibrary, Counted);
    Result.Reported = Counted.Count > 0;
    return Result;
}

TMachineFileLoad LoadMachineBytes(std::string_view Bytes, const TPictureSource* GraphicLibrary, TFileReport& Report) {
    TCountingReport Counted(Report);
    TMachineFileLoad Result;
    TRegularFileReader Memory;
    Memory.OpenBytes(Bytes);
    std::unique_ptr<TMachineRecords> Records = TMachineRecordsReader::Read(Memory, Counted);
    if (Records) {
        try {
            Result.Machine = BuildMachine(*Records, GraphicLibrary);
        } catch (const std::bad_alloc&) {
            Counted.ShowError(LoadCaption, "not_enough_memory");
        } catch (...) {
            Counted.ShowError(LoadCaption, "machine_load_from_file_error_read");
        }
    }
    Result.Reported = Counted.Count > 0;
    return Result;
}

TMachineRecordsLoad LoadMachineRecords(const std::string& FileName, TFileReport& Report) {
    TCountingReport Counted(Report);
    TMachineRecordsLoad Result;
    Result.Records = TMachineRecordsReader::Read(FileName, Counted);
    Result.Reported = Counted.Count > 0;
    return Result;
}

TMachineRecordsLoad LoadMachineRecordsFromBytes(std::string_view Bytes, TFileReport& Report) {
    TCountingReport Counted(Report);
    TMachineRecordsLoad Result;
    TRegularFileReader Memory;
    Memory.OpenBytes(Bytes);
    Result.Records = TMachineRecordsReader::Read(Memory, Counted);
    Result.Reported = Counted.Count > 0;
    return Result;
}
