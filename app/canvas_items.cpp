/*
 * Turns a machine's states and transitions into a flat list of index pairs and answers questions
 * about each pair: its name, its box on the surface and whether it is selected. CanvasItems fixes
 * the order, and CanvasItemNames has to produce its names in the same one. Functions that take an
 * item check it with CanvasItemExists before they follow its indexes, because the machine may have
 * changed since the item was made. CanvasDigest condenses the same content, with selection and
 * positions as options, into one number that can be compared cheaply.
 */
#include "app/canvas_items.h"

#include <algorithm>
#include <unordered_map>

#include "model/machine.h"
#include "model/selection.h"
#include "model/state_names.h"
#include "render/view_mapping.h"

namespace {

// Half the side of a state's box in model units: the drawn circle with its
// frame.
// A classic state's half width; the larger looks' states reach their pick radius.
constexpr int StateHalfSize = 16;
// Room around a transition's line for its arrow and frame.
constexpr int LineMargin = 6;

// Does no range check: the caller must have passed CanvasItemExists and ruled out a state item,
// whose Transition is -1.
const TTransition* TransitionOf(const TMachine& Machine, const TCanvasItem& Item) {
    return Machine.States[Item.State]->Transitions[Item.Transition].get();
}

// Word by word: the digest runs after every burst of redraws, over every
// state and transition.
class TDigest {
public:
    void Add(std::uint64_t Value) {
        // Multiplying by an odd constant and the shift-xor below can both be undone, so no
        // information is lost in a step: two equally long sequences that differ in a single word
        // always end in different values. Order counts too, as each word is mixed into the result
        // of those before it.
        Hash = (Hash ^ Value) * 0x9E3779B97F4A7C15ull;
        Hash ^= Hash >> 29;
    }
    std::uint64_t Value() const { return Hash; }

private:
    // The start must not be 0: adding 0 to 0 gives 0 again, and leading zero words, such as a
    // false CompactLabels, would leave no trace.
    std::uint64_t Hash = 0xCBF29CE484222325ull;
};

std::uint64_t Bits(const void* Pointer) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Pointer));
}

}  // namespace

// Two passes put all states ahead of all transitions. With one transition in state 0 and two in
// state 1 the list is {0,-1}, {1,-1}, {0,0}, {1,0}, {1,1}.
std::vector<TCanvasItem> CanvasItems(const TMachine& Machine) {
    std::vector<TCanvasItem> Items;
    const int Count = static_cast<int>(Machine.States.size());
    for (int S = 0; S < Count; ++S) Items.push_back({S, -1});
    for (int S = 0; S < Count; ++S) {
        const int Transitions = static_cast<int>(Machine.States[S]->Transitions.size());
        for (int E = 0; E < Transitions; ++E) Items.push_back({S, E});
    }
    return Items;
}

bool CanvasItemExists(const TMachine& Machine, const TCanvasItem& Item) {
    if (Item.State < 0 || Item.State >= static_cast<int>(Machine.States.size())) return false;
    // A state item passes because -1 is below any count, even 0. That needs the cast to int:
    // compared with an unsigned size, -1 would turn into a huge number and every state would be
    // refused.
    return Item.Transition < static_cast<int>(Machine.States[Item.State]->Transitions.size());
}

std::string StateKindWords(const TMachine& Machine, int State, const TTextLookup& Text, bool WithFirst) {
    std::string Words;
    if (State == 0 && WithFirst) Words = Text("access_first") + ", ";
    switch (Machine.States[State]->Kind) {
    case skAccept: return Words + Text("access_accepting");
    case skAcceptAndEnd: return Words + Text("access_accepting_end");
    case skFailAndEnd: return Words + Text("access_rejecting_end");
    default: return Words + Text("access_normal");
    }
}

std::string CanvasItemName(const TMachine& Machine, const TCanvasItem& Item, const TTextLookup& Text,
                           bool CompactLabels) {
    if (!CanvasItemExists(Machine, Item)) return {};
    if (Item.IsState()) return StateNumberName(Item.State) + ", " + StateKindWords(Machine, Item.State, Text);
    const TTransition* Transition = TransitionOf(Machine, Item);
    const std::string Head =
        StateNumberName(Item.State) + " \u2192 " + StateNumberName(Machine.IndexOfState(Transition->Target)) + ": ";
    if (Transition->Kind == ekElse) return Head + Text("access_else");
    return Head + Transition->LabelText(Machine.Alphabet, CompactLabels);
}

std::vector<std::string> CanvasItemNames(const TMachine& Machine, const TTextLookup& Text, bool CompactLabels) {
    // Maps each state's address to its number once, so that naming a transition takes a lookup
    // instead of a search through the states.
    std::unordered_map<const TState*, int> Numbers;
    const int Count = static_cast<int>(Machine.States.size());
    Numbers.reserve(Machine.States.size());
    for (int S = 0; S < Count; ++S) Numbers.emplace(Machine.States[S].get(), S);
    std::vector<std::string> Names;
    for (int S = 0; S < Count; ++S) Names.push_back(CanvasItemName(Machine, {S, -1}, Text, CompactLabels));
    const std::string Else = Text("access_else");
    for (int S = 0; S < Count; ++S)
        for (const auto& Transition : Machine.States[S]->Transitions) {
            const auto Target = Numbers.find(Transition->Target);
            // Must build the same text as CanvasItemName does for a transition. A target that is
            // not among the machine's states is shown as "?".
            std::string Name = StateNumberName(S) + " \u2192 " +
                               (Target == Numbers.end() ? std::string("?") : StateNumberName(Target->second)) + ": ";
            Names.push_back(Name + (Transition->Kind == ekElse ? Else : Transition->LabelText(Machine.Alphabet, CompactLabels)));
        }
    return Names;
}

QRect CanvasItemRect(const TMachine& Machine, const TCanvasItem& Item, const TViewMapping& View,
                     std::int32_t PickRadius) {
    if (!CanvasItemExists(Machine, Item)) return {};
    const TState& State = *Machine.States[Item.State];
    // Takes model coordinates as 64-bit values, so adding a margin to a coordinate near the 32-bit
    // limit does not overflow. QRect includes both corner points, so corners at 10 and 42 make it
    // 33 pixels wide; the max keeps the second corner from falling before the first.
    const auto Box = [&View](std::int64_t L, std::int64_t T, std::int64_t R, std::int64_t B) {
        const int X1 = View.SurfaceX(L), Y1 = View.SurfaceY(T), X2 = View.SurfaceX(R), Y2 = View.SurfaceY(B);
        return QRect(QPoint(X1, Y1), QPoint(std::max(X1, X2), std::max(Y1, Y2)));
    };
    if (Item.IsState()) {
        // A pick radius of 10 leaves the half side at 16, while one of 24 raises it to 24.
        const std::int64_t Half = std::max<std::int64_t>(StateHalfSize, PickRadius);
        return Box(std::int64_t{State.X} - Half, std::int64_t{State.Y} - Half, std::int64_t{State.X} + Half,
                   std::int64_t{State.Y} + Half);
    }
    const TTransition& Transition = *TransitionOf(Machine, Item);
    if (Transition.IsLoop()) {
        // The loop's centre is relative to its state, hence the addition of the state's position.
        const TModelPoint Centre = Transition.LoopCentre();
        const std::int64_t CX = std::int64_t{State.X} + Centre.X, CY = std::int64_t{State.Y} + Centre.Y;
        const std::int64_t R = std::int64_t{Transition.Radius} + LineMargin;
        return Box(CX - R, CY - R, CX + R, CY + R);
    }
    int SX, SY;
    Transition.ReverseOffset(SX, SY);
    int LX, LY;
    Transition.LabelAnchor(LX, LY);
    const std::int64_t X1 = std::int64_t{State.X} + SX, Y1 = std::int64_t{State.Y} + SY;
    const std::int64_t X2 = std::int64_t{Transition.Target->X} + SX, Y2 = std::int64_t{Transition.Target->Y} + SY;
    // The box spans both shifted ends of the line and the label's anchor, which may lie off the
    // straight line between them. Ends at 100 and 200 with the anchor at 150 give 94 to 206
    // across.
    return Box(std::min({X1, X2, std::int64_t{LX}}) - LineMargin, std::min({Y1, Y2, std::int64_t{LY}}) - LineMargin,
               std::max({X1, X2, std::int64_t{LX}}) + LineMargin, std::max({Y1, Y2, std::int64_t{LY}}) + LineMargin);
}

bool CanvasItemSelected(const TMachine& Machine, const TSelection& Selection, const TCanvasItem& Item) {
    if (!CanvasItemExists(Machine, Item)) return false;
    // A selected transition takes precedence: while one is set, no state counts as selected, which
    // agrees with SelectedCanvasItem.
    if (Item.IsState()) return Selection.State == Machine.States[Item.State].get() && !Selection.Transition;
    return Selection.Transition == TransitionOf(Machine, Item);
}

TCanvasItem SelectedCanvasItem(const TMachine& Machine, const TSelection& Selection) {
    if (const TTransition* Transition = Selection.Transition) {
        const int S = Machine.IndexOfState(Transition->Source);
        // A transition whose source is not in this machine yields the default item, which is
        // neither a state nor a transition.
        if (S < 0) return {};
        const auto& Transitions = Machine.States[S]->Transitions;
        for (std::size_t E = 0; E < Transitions.size(); ++E)
            if (Transitions[E].get() == Transition) return {S, static_cast<int>(E)};
        return {};
    }
    if (Selection.State) return {Machine.IndexOfState(Selection.State), -1};
    return {};
}

std::uint64_t CanvasDigest(const TMachine& Machine, const TSelection& Selection, bool CompactLabels, unsigned Parts) {
    // Pointers stand for the states: a state that moves in the list changes
    // the sequence, and so the digest, as its number changes.
    const bool Places = Parts & cdPlaces;
    TDigest Digest;
    Digest.Add(CompactLabels);
    for (int W = 0; W < 4; ++W) Digest.Add(Machine.Alphabet.Word(W));
    if (Parts & cdSelection) {
        Digest.Add(Bits(Selection.State));
        Digest.Add(Bits(Selection.Transition));
    }
    for (const auto& State : Machine.States) {
        Digest.Add(Bits(State.get()));
        // The kind sits in the low 8 bits and the transition count above it: kind 1 with three
        // transitions gives 1 + 3 * 256 = 769.
        Digest.Add(static_cast<std::uint64_t>(State->Kind) | std::uint64_t{State->Transitions.size()} << 8);
        // X fills the upper half and Y the lower. Going through uint32 stops a negative Y from
        // extending its sign over X: X 1 and Y -1 give 0x00000001FFFFFFFF.
        if (Places) Digest.Add(std::uint64_t{static_cast<std::uint32_t>(State->X)} << 32 | static_cast<std::uint32_t>(State->Y));
        for (const auto& Transition : State->Transitions) {
            Digest.Add(Bits(Transition.get()));
            Digest.Add(Bits(Transition->Target) ^ static_cast<std::uint64_t>(Transition->Kind));
            if (Places)
                Digest.Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(Transition->Angle * 1024)) ^
                           std::uint64_t{static_cast<std::uint32_t>(Transition->Radius)} << 40);
            for (int W = 0; W < 4; ++W) Digest.Add(Transition->Symbols.Word(W));
        }
    }
    return Digest.Value();
}
