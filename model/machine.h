// The automaton being edited: states, transitions, the machine, and the
// operations that decide with them. Standard library only; the picture and
// drawing side is reached through forward-declared types and the small
// TPictureSource interface, and implemented in render/.
#pragma once

#include <atomic>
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

class QPainter;   // drawing surface's canvas (render/)
class TRenderer;  // render thread (render/)
class TViewMapping;  // model <-> surface coordinates (render/)

enum TStateKind : std::int32_t { skNormal = 0, skAccept = 1, skAcceptAndEnd = 2, skFailAndEnd = 3 };
enum TTransitionKind : std::int32_t { ekNormal = 0, ekElse = 1 };

class TState;
class TTransition;
class TMachine;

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
    bool Selected = false;
    bool ShowLabel = true;

    bool IsLoop() const { return Source == Target; }
    double ComputeAngle() const;
    // Angle := ComputeAngle. The arrow picture is the picture source's, by
    // angle, when the line is drawn (render/machine_drawing.cpp).
    void UpdateGeometry();
    void SetAngle(int Degrees);   // loops only
    void SetRadius(int Radius);   // loops only
    void SetSelected(bool Value);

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
    // With Compact, runs of three or more codes read as ranges ("b–z").
    std::string LabelText(const TSymbolSet& Alphabet, bool Compact) const;
    // The symbols the label shows: an else transition's are those it takes.
    TSymbolSet LabelSymbols(const TSymbolSet& Alphabet) const;

    // Drawing (render/machine_drawing.cpp).
    // Uncovered: drawn dashed and grey, as no test's run takes it.
    void DrawLine(QPainter& Canvas, const TViewMapping& View, bool Uncovered = false) const;
    void DrawLabel(QPainter& Canvas, const TViewMapping& View, const TSymbolSet& Alphabet,
                   bool Compact = false) const;
    void DrawAnimationMarker(QPainter& Canvas, const TViewMapping& View, int Frame, int Step) const;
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
    bool Selected = false;
    const TPictureSource* GraphicLibrary;

    void GetPosition(int& X, int& Y) const;
    void SetPosition(int X, int Y);
    void SetSelected(bool Value);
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

    // Drawing (render/machine_drawing.cpp).
    void Draw(QPainter& Canvas, const TViewMapping& View, const TSymbolSet& Alphabet) const;
};

// Where the animation marker is: a state, a transition or nowhere. One word,
// written by the render thread and read whole by the main thread.
class TAnimationTarget {
public:
    void Set(TState* S) { Value.store(reinterpret_cast<std::uintptr_t>(S)); }
    void Set(TTransition* E) { Value.store(E ? reinterpret_cast<std::uintptr_t>(E) | 1u : 0); }
    void Clear() { Value.store(0); }
    TState* State() const {
        auto V = Value.load();
        return (V & 1u) ? nullptr : reinterpret_cast<TState*>(V);
    }
    TTransition* Transition() const {
        auto V = Value.load();
        return (V & 1u) ? reinterpret_cast<TTransition*>(V & ~std::uintptr_t{1}) : nullptr;
    }
    bool IsNone() const { return Value.load() == 0; }

private:
    std::atomic<std::uintptr_t> Value{0};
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
    TState* SelectedState = nullptr;
    TState* PreviousState = nullptr;
    TTransition* SelectedTransition = nullptr;
    const TPictureSource* GraphicLibrary;
    double FirstStateArrowAngle = 0.0;
    // A display choice, not part of the file: labels with symbol ranges.
    bool CompactLabels = false;
    // Further display choices, none of them in the file: the look (a number
    // render/theme.h knows), q0, q1, ... inside the states, and how far from
    // a state's centre a click still picks it, which follows the look's size.
    std::uint8_t Look = 0;
    bool StateNumbers = false;
    std::int32_t PickRadius = 15;

    // Sentence animation (render/animation.cpp). Fields written by the render
    // thread and read by the main thread are atomics.
    std::function<void()> OnAnimationFinished;
    std::function<void(int, int)> OnAnimationPosition;
    std::atomic<bool> Animating{false};
    TAnimationTarget AnimationCurrent;
    TRenderer* Renderer = nullptr;
    struct TAnimRecord {
        std::atomic<std::int32_t> StateFrame{0};
        std::atomic<std::int32_t> StateAngle{0};
        std::atomic<std::int32_t> StateTicks{0};
        std::atomic<std::int32_t> TransitionFrame{0};
        std::atomic<std::int32_t> TransitionStep{0};
        // The whole sentence is fixed while the animation runs; the jobs only
        // move the position of the first unread symbol.
        std::string Sentence;
        std::atomic<std::size_t> SentencePos{0};
        // Steering, set by the main thread at any time: the delay between
        // two steps, a pause, and a pause lifted until the marker reaches
        // the next state (one symbol). A start keeps the delay and the pause.
        std::atomic<std::int32_t> StepDelay{80};
        std::atomic<bool> Paused{false};
        std::atomic<bool> Stepping{false};
    } Anim;
    std::string AnimSentence() const;  // the part not yet consumed

    // A display choice: a test run's coverage, per transition (Transitions order)
    // and per state (States order), 0 where no run reached it. Shown only
    // while set and as long as the lists; the owner keeps it alive.
    const std::vector<std::uint8_t>* CoveredTransitions = nullptr;
    const std::vector<std::uint8_t>* CoveredStates = nullptr;
    // A display choice: a fill slot per state (States order) for the class it
    // falls into in the minimal machine, -1 for a state alone in its class.
    // Shown only as long as the list; ClassShape is the machine it was made
    // for, so the owner can drop it once the machine changes.
    std::vector<int> StateClassFills;
    std::uint64_t ClassShape = 0;

    // States.
    void AddState(int X, int Y, bool SnapToGrid);
    bool PositionCollides(int X, int Y, const TState* Ignore) const;
    bool HasSelectedState() const;
    bool SelectedStateIsFirst() const;
    void MakeSelectedStateFirst();
    void SetSelectedStateKind(TStateKind Kind);
    void SetFirstStateArrowAngle(int Degrees);
    void GetCounts(int& StateCount, int& TransitionCount) const;
    int IndexOfState(const TState* State) const;  // first position, -1 if none

    // New transitions (source PreviousState, target SelectedState).
    bool CanAddTransition() const;
    bool NewTransitionSourceHasFreeSymbols() const;
    void GetNewTransitionAvailableSymbols(TSymbolSet& Symbols) const;
    void AddTransition(std::string_view Symbols, bool IsElse);

    // The selected transition.
    bool HasSelectedTransition() const;
    bool SelectedTransitionIsLoop() const;
    bool SelectedTransitionIsElse() const;
    bool SelectedTransitionSourceHasElse() const;
    void GetSelectedTransitionSymbols(std::string& Text) const;
    void GetSelectedTransitionAvailableSymbols(TSymbolSet& Symbols) const;
    void SetSelectedTransitionSymbols(const TSymbolSet& Symbols);
    void SetSelectedTransitionAngle(int Degrees);
    void SetSelectedTransitionRadius(int Radius);
    bool GetSelectedTransitionShowLabel() const;
    void SetSelectedTransitionShowLabel(bool Value);

    // Selection primitives.
    void SelectState(const TState* State);
    void SelectTransition(const TTransition* Transition);
    void ClearSelection();

    bool IsComplete() const;

    // Evaluation.
    bool TestSentence(std::string_view Sentence);

    // Files. Messages go to Report by translation key; reading is
    // LoadMachineFile below.
    bool SaveToFile(const std::string& FileName, TFileReport& Report);

    // Selection and dragging.
    TState* StateAt(int X, int Y) const;
    TTransition* TransitionAt(int X, int Y) const;
    bool SelectAt(int X, int Y);
    void MoveSelectedState(int X, int Y, bool SnapToGrid);
    void DeleteSelected();
    void RemoveTransitions(std::vector<TTransition*> Transitions);

    // Drawing (render/machine_drawing.cpp).
    void Draw(QPainter& Canvas, const TViewMapping& View) const;

    // Animation (render/animation.cpp).
    void StartAnimation(const std::string& Sentence, std::function<void()> OnFinished,
                        std::function<void(int, int)> OnPosition, TRenderer* Renderer);
    void StopAnimation();
    void AnimateStateStart(bool& Redraw);
    void AnimateStateStep(bool& Redraw);
    void AnimateTransitionStart(bool& Redraw);
    void AnimateTransitionStep(bool& Redraw);
    void FinishAnimation();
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
