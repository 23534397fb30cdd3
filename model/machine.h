// The automaton being edited: states, transitions, the machine, and the
// operations that decide with them. Standard library only: what is selected,
// how it is shown and the animation over it live beside the machine
// (model/selection.h, render/), and nothing here draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/picture_source.h"
#include "model/point.h"
#include "model/symbol_set.h"

enum TStateKind : std::int32_t { skNormal = 0, skAccept = 1, skAcceptAndEnd = 2, skFailAndEnd = 3 };
// An epsilon transition reads nothing; only a nondeterministic machine has
// them, and their symbol set stays empty.
enum TTransitionKind : std::int32_t { ekNormal = 0, ekElse = 1, ekEpsilon = 2 };

class TState;
class TTransition;
class TMachine;
struct TSelection;  // model/selection.h

// The program's one re-entrant lock around the model. It lives for the whole
// program, so a guard taken by any thread always refers to a valid lock.
std::recursive_mutex& MachineLock();
using TMachineGuard = std::lock_guard<std::recursive_mutex>;

// Receives the messages of the file reader and writer by translation key.
// The window shows a box, the command-line tool prints a line, tests record.
class TFileReport {
public:
    virtual ~TFileReport() = default;
    virtual void ShowError(const std::string& CaptionKey, const std::string& MessageKey) = 0;
    // How much of the file the reader has read, in bytes.
    virtual void Progress(std::uint64_t Done, std::uint64_t Total) { (void)Done, (void)Total; }
};

// The radius a new loop is drawn with.
constexpr std::int32_t NewLoopRadius = 30;

// The bearing of a line from (SX, SY) to (TX, TY) in degrees, clockwise
// from up (the surface's y grows downwards); 0 when the ends coincide.
double LineBearing(std::int32_t SX, std::int32_t SY, std::int32_t TX, std::int32_t TY);

// A growable array of transitions; removal moves the last element into the hole.
using TTransitionArray = std::vector<TTransition*>;

class TTransition {
public:
    TTransition(TState* Source, TState* Target, const TPictureSource* GraphicLibrary);
    ~TTransition();
    TTransition(const TTransition&) = delete;
    TTransition& operator=(const TTransition&) = delete;

    TState* Source;
    TState* Target;
    TTransitionKind Kind = ekNormal;
    TSymbolSet Symbols;
    const TPictureSource* GraphicLibrary;
    double Angle = 0.0;
    std::int32_t Radius = NewLoopRadius;
    bool ShowLabel = true;

    bool IsLoop() const { return Source == Target; }
    double ComputeAngle() const;
    // Angle := ComputeAngle for a line; a loop keeps its angle.
    void UpdateGeometry();
    void SetAngle(int Degrees);   // loops only
    void SetRadius(int Radius);   // loops only

    // Geometry (model coordinates).
    double Length() const;
    void ReverseOffset(int& SX, int& SY) const;
    TModelPoint LoopCentre() const;  // offset of the circle's centre from the state
    void ArrowAnchor(int Index, int& X, int& Y) const;  // Index 1, 2, 3: midpoint, quarter, three quarters
    void LabelAnchor(int& X, int& Y) const;
    bool HitTest(int X, int Y) const;
    bool IsAnimationStepInside(int Step) const;
    void AnimationMarkerPosition(int Step, int& X, int& Y) const;
    void GetAnimationMarkerPosition(int Step, const std::function<void(int, int)>& OnPosition) const;

    // Text shown on the label: the symbols, or for an else transition the
    // alphabet symbols its source's other transitions leave to it.
    std::string LabelText(const TSymbolSet& Alphabet) const;
    // As drawn: with Compact, runs of three or more codes read as ranges
    // ("b–z"); a control byte is spelt "\xHH" (see AppendShownSymbol).
    std::string LabelText(const TSymbolSet& Alphabet, bool Compact) const;
    // The symbols the label shows: an else transition's are those it takes.
    TSymbolSet LabelSymbols(const TSymbolSet& Alphabet) const;
};

class TState {
public:
    TState(int X, int Y, const TPictureSource* GraphicLibrary);
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    // Outgoing transitions in the order attached. The state owns them: each
    // transition is destroyed exactly once, by its source state.
    std::vector<std::unique_ptr<TTransition>> Transitions;
    TStateKind Kind = skNormal;
    std::int32_t X;
    std::int32_t Y;
    const TPictureSource* GraphicLibrary;
    // What the user calls the state (UTF-8); empty when unnamed, and then
    // only its number q0, q1 ... names it.
    std::string Name;

    void GetPosition(int& X, int& Y) const;
    void SetPosition(int X, int Y);
    TTransition* AddTransition(TState* Target);
    void AttachTransition(std::unique_ptr<TTransition> Transition);
    bool HasTransitionTo(const TState* Target) const;
    void DeleteTransition(TTransition* Transition);
    void DeleteAllTransitions();
    void GetUsedSymbols(const TTransition* Exclude, TSymbolSet& Symbols) const;
    bool HasFreeSymbols(const TSymbolSet& Alphabet) const;
    TTransition* FindTransition(std::string_view Sentence) const;
    TTransition* FindTransitionFor(unsigned char Symbol) const;
    bool Accepts(std::string_view Sentence) const;
};

class TMachine {
public:
    TMachine(const TSymbolSet& Alphabet, const TPictureSource* GraphicLibrary);
    explicit TMachine(const TPictureSource* GraphicLibrary);  // CreateEmpty
    ~TMachine();
    TMachine(const TMachine&) = delete;
    TMachine& operator=(const TMachine&) = delete;

    std::vector<std::unique_ptr<TState>> States;  // element 0 is the first state
    TTransitionArray Transitions;                           // every transition, creation order
    TSymbolSet Alphabet;
    const TPictureSource* GraphicLibrary;
    double FirstStateArrowAngle = 0.0;
    // A nondeterministic machine: transitions of a state may read the same
    // symbol, epsilon transitions read nothing, and a sentence is accepted
    // when some path reads it whole and ends accepting (model/nfa.h). It is
    // never incomplete: a missing transition is simply no path.
    bool Nondeterministic = false;

    // States.
    void AddState(int X, int Y, bool SnapToGrid);
    bool PositionCollides(int X, int Y, const TState* Ignore) const;
    bool IsFirstState(const TState* State) const;
    void MakeStateFirst(const TState* State);  // swaps it with the first
    void SetFirstStateArrowAngle(int Degrees);
    void GetCounts(int& StateCount, int& TransitionCount) const;
    int IndexOfState(const TState* State) const;  // first position, -1 if none
    // Moves State to (X, Y), snapped when asked, unless it would come too
    // close to another state; the transitions that touch it follow.
    void MoveState(TState* State, int X, int Y, bool SnapToGrid);
    // Takes State out with every transition that leaves or enters it; the
    // last state fills its place in the list.
    void DeleteState(TState* State);

    // Transitions.
    // Whether a new transition may join From to To: both given, none yet.
    bool CanAddTransition(const TState* From, const TState* To) const;
    // The alphabet's symbols no transition of Source takes, Exclude aside.
    TSymbolSet FreeSymbols(const TState* Source, const TTransition* Exclude) const;
    // None when CanAddTransition says no.
    TTransition* AddTransition(TState* From, TState* To, std::string_view Symbols, bool IsElse);
    // Whether a transition of Transition's source is an else transition.
    bool SourceHasElse(const TTransition* Transition) const;
    void DeleteTransition(TTransition* Transition);
    void RemoveTransitions(std::vector<TTransition*> Transitions);

    // Deterministic: every state has a way on for every symbol. A
    // nondeterministic machine is always complete.
    bool IsComplete() const;
    // Whether some state has a name.
    bool HasNames() const;

    // Evaluation.
    bool TestSentence(std::string_view Sentence) const;

    // Files. Messages go to Report by translation key; reading is
    // LoadMachineFile below. The file keeps a mark on the state and the
    // transition selected on screen, which it never reads back.
    bool SaveToFile(const std::string& FileName, TFileReport& Report, const TSelection* Selection = nullptr) const;

    // Hit tests, in model coordinates: the first state strictly closer than
    // PickRadius to the point, the oldest transition whose line or loop
    // passes near it.
    TState* StateAt(int X, int Y, std::int32_t PickRadius) const;
    TTransition* TransitionAt(int X, int Y) const;
};

// A machine read from a file, or nothing when none could be built.
struct TMachineFileLoad {
    std::unique_ptr<TMachine> Machine;
    bool Reported = false;  // a message went to the report, also when a machine was built
};

// Reads the file into a new machine, so a read that fails half way never
// touches the machine on screen. Messages go to Report by translation key.
TMachineFileLoad LoadMachineFile(const std::string& FileName, const TPictureSource* GraphicLibrary,
                                 TFileReport& Report);
// The same from a file's bytes held in memory (a recovery copy).
TMachineFileLoad LoadMachineBytes(std::string_view Bytes, const TPictureSource* GraphicLibrary, TFileReport& Report);

// Grid snapping of one coordinate: 20 x round(v / 20), halves to even.
int SnapCoordinate(int V);
// Whether (X1, Y1) lies strictly closer than Distance (at most 2^31) to
// (X2, Y2). Exact for any coordinates: the squares are only taken once each
// difference is known to be below Distance, so they cannot overflow.
bool IsCloserThan(int X1, int Y1, int X2, int Y2, std::int64_t Distance);
