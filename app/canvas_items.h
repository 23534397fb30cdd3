// The states and transitions of the drawing as a list of items, the way the
// keyboard walks them and a screen reader lists them: every state in the
// machine's order, then every state's transitions in its own order. An item
// is named by indexes, so it stays meaningful as the machine changes and is
// checked against the machine before each use.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QRect>

class TMachine;
struct TSelection;
class TViewMapping;

struct TCanvasItem {
    int State = -1;  // index in TMachine::States
    int Transition = -1;  // index in that state's Transitions; -1 for the state itself
    bool IsState() const { return State >= 0 && Transition < 0; }
    bool IsTransition() const { return State >= 0 && Transition >= 0; }
    bool operator==(const TCanvasItem&) const = default;
};

using TTextLookup = std::function<std::string(const std::string& Key)>;

// States first, then transitions.
std::vector<TCanvasItem> CanvasItems(const TMachine& Machine);
// Whether the item still names something in the machine.
bool CanvasItemExists(const TMachine& Machine, const TCanvasItem& Item);
// "q0, first, accepting"; "q0 → q1: a, b" or "q1 → q0: else" (the symbols as
// the label shows them).
// CompactLabels as the display options say.
std::string CanvasItemName(const TMachine& Machine, const TCanvasItem& Item, const TTextLookup& Text,
                           bool CompactLabels);
// Every item's name in the order of CanvasItems, in time linear in the
// machine's size (a transition's target is not searched for one by one).
std::vector<std::string> CanvasItemNames(const TMachine& Machine, const TTextLookup& Text, bool CompactLabels);
// The kind of the state in words, "first, accepting" for q0 (without
// "first" when WithFirst is false).
std::string StateKindWords(const TMachine& Machine, int State, const TTextLookup& Text, bool WithFirst = true);
// The item's box on the surface, in the surface's pixels; a state's reaches
// at least as far as a click picks it.
QRect CanvasItemRect(const TMachine& Machine, const TCanvasItem& Item, const TViewMapping& View,
                     std::int32_t PickRadius);
bool CanvasItemSelected(const TMachine& Machine, const TSelection& Selection, const TCanvasItem& Item);
// The selected state or transition as an item; none when nothing is.
TCanvasItem SelectedCanvasItem(const TMachine& Machine, const TSelection& Selection);
// A digest of what the item list shows: equal digests mean nothing a
// listener follows has changed. The parts a listener may leave out, when it
// shows them apart or not at all:
enum TCanvasDigestPart : unsigned {
    cdNames = 0,           // states, kinds, transitions and their labels: always
    cdSelection = 1,       // what is selected
    cdPlaces = 2,          // where states and loops are
};
std::uint64_t CanvasDigest(const TMachine& Machine, const TSelection& Selection, bool CompactLabels,
                          unsigned Parts = cdSelection | cdPlaces);
