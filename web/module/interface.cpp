// The module's JavaScript interface (embind), documented in web/README.md:
//   companion()      the companion's commands on the module's file system,
//                    so every answer is the companion's own, byte for byte;
//   Editor           the machine being drawn: edits by the model's own rules,
//                    the scene with the drawing's geometry, runs, tests,
//                    equivalent states and an assignment's check.
// Bytes cross as Uint8Array; structured answers as JSON text in ASCII.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/assignment.h"
#include "base/translation.h"
#include "model/machine.h"
#include "model/machine_records.h"
#include "model/run_table.h"
#include "model/run_trace.h"
#include "model/state_classes.h"
#include "model/symbol_text.h"
#include "model/task_file.h"
#include "model/test_coverage.h"
#include "model/test_suite.h"

// Lets JavaScript edit, draw, run and check one state machine, and runs the command-line program
// inside the module with files in place of its standard streams. An Editor object owns the
// machine, the texts and the assignment; the page names states and transitions by their positions
// in the machine's lists, and two private lookups turn these into pointers, or null for a bad
// index. An edit that succeeds ends in Changed(), which tells an open assignment. Queries leave
// the machine as it is and build their JSON by hand with the small helpers ahead of the class.
// Since an index is only a position, one kept across an edit may name another item.
int VostrelCompanionMain(int argc, char** argv);

namespace {

using emscripten::val;

// Where the page puts what the module reads: the language files of the
// editor's texts here, and beside the companion (in companion/) the one it
// prints its messages in, as the native program finds its own beside itself.
const char* const Home = "/vostrel/";
// Ends in a slash because file names are appended directly: Io + "args" is /vostrel/io/args.
const std::string Io = "/vostrel/io/";

// Built from a range and not from a C string, so a zero byte inside the array is kept and doesn't
// end the text.
std::string BytesOf(const val& Array) {
    const std::vector<unsigned char> Codes = emscripten::convertJSArrayToNumberVector<unsigned char>(Array);
    return std::string(Codes.begin(), Codes.end());
}

// The memory view only points into the module's heap; the Uint8Array constructor copies from it,
// so the result stays valid after Bytes is gone.
val ArrayOf(const std::string& Bytes) {
    return val::global("Uint8Array")
        .new_(emscripten::typed_memory_view(Bytes.size(), reinterpret_cast<const unsigned char*>(Bytes.data())));
}

// A JSON string; bytes that are not UTF-8 text are read as Latin-1, so
// the text stays valid whatever a symbol is.
void Quote(std::string& Out, std::string_view Text) {
    Out += '"';
    for (std::size_t i = 0; i < Text.size(); ++i) {
        // Taken as unsigned because plain char may be signed, and then bytes from 0x80 up would be
        // negative and fail the range tests below.
        const unsigned char C = static_cast<unsigned char>(Text[i]);
        // Room for one escape: a backslash, u and four hex digits are six characters, with the
        // ending NUL seven.
        char Escape[8];
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C < 0x20 || C >= 0x7F) {
            unsigned Code = C;
            // A well-formed UTF-8 sequence becomes its code point.
            int More = C >= 0xC2 && C <= 0xDF ? 1 : C >= 0xE0 && C <= 0xEF ? 2 : C >= 0xF0 && C <= 0xF4 ? 3 : 0;
            // The last continuation byte must lie inside the text. With two bytes and More = 1 at
            // i = 0, 1 < 2 holds; a sequence cut off by the end falls back to Latin-1.
            bool Whole = More > 0 && i + More < Text.size();
            if (Whole) {
                // Keeps the lead byte's payload: 0x3F >> More is 0x1F, 0x0F or 0x07 for one, two
                // or three following bytes. Each of those then adds six bits.
                unsigned Point = C & (0x3F >> More);
                for (int k = 1; k <= More; ++k) {
                    const unsigned char N = static_cast<unsigned char>(Text[i + k]);
                    if ((N & 0xC0) != 0x80) Whole = false;
                    Point = (Point << 6) | (N & 0x3F);
                }
                // The least value for each length turns away overlong forms: E0 80 80 decodes to
                // 0, below 0x800, so its bytes are written one by one. Surrogates and values past
                // 0x10FFFF are refused the same way.
                if (Whole && Point >= (More == 1 ? 0x80u : More == 2 ? 0x800u : 0x10000u) &&
                    !(Point >= 0xD800 && Point <= 0xDFFF) && Point <= 0x10FFFF) {
                    // Skips the continuation bytes only; the loop's own ++i steps over the lead
                    // byte.
                    i += More;
                    if (Point >= 0x10000) {
                        Point -= 0x10000;
                        std::snprintf(Escape, sizeof Escape, "\\u%04x", 0xD800 + (Point >> 10));
                        Out += Escape;
                        Point = 0xDC00 + (Point & 0x3FF);
                    }
                    Code = Point;
                }
            }
            std::snprintf(Escape, sizeof Escape, "\\u%04x", Code);
            Out += Escape;
        } else {
            Out += static_cast<char>(C);
        }
    }
    Out += '"';
}

// Quote as a value, for use inside a longer concatenation.
std::string Quoted(std::string_view Text) {
    std::string Out;
    Quote(Out, Text);
    return Out;
}

// Bytes as a JSON array of numbers 0 to 255: "ab" gives [97,98] and no bytes give []. Without the
// cast a byte of 0xFF could come out as -1.
std::string CodesJson(std::string_view Bytes) {
    std::string Out = "[";
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        if (i) Out += ',';
        Out += std::to_string(static_cast<unsigned char>(Bytes[i]));
    }
    return Out + "]";
}

// Seventeen significant digits are enough for any double to read back as the same value, at the
// price of longer text: 0.1 is written 0.10000000000000001. V must be finite, as JSON has no form
// for infinity or NaN.
std::string Number(double V) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.17g", V);
    return Text;
}

// A file that can't be opened gives the same empty string as an empty file. Binary mode keeps the
// bytes unchanged.
std::string ReadWhole(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

// Standard input, output and error of one command are files of the io
// folder; the descriptors are put back afterwards.
class TRedirect {
public:
    // The copy of Fd is taken before anything is opened over it. If the file can't be opened, Fd
    // keeps pointing where it did. After dup2 the file's own descriptor is no longer needed, since
    // Fd refers to the same open file.
    TRedirect(int Fd, const std::string& Path, int Flags) : Fd(Fd), Saved(::dup(Fd)) {
        const int File = ::open(Path.c_str(), Flags, 0644);
        if (File >= 0) {
            ::dup2(File, Fd);
            ::close(File);
        }
    }
    // Putting the saved descriptor over Fd also closes the command's file there, unless another
    // descriptor still holds it.
    ~TRedirect() {
        if (Saved >= 0) {
            ::dup2(Saved, Fd);
            ::close(Saved);
        }
    }

private:
    int Fd;
    // A duplicate of what Fd referred to before, or -1 if dup failed, in which case the destructor
    // puts nothing back.
    int Saved;
};

// The arguments are the io folder's "args" file, each ended by a NUL, so
// that every byte reaches the command as the native one gets it.
int Companion() {
    // Runs one command to its end and returns its exit status; what it printed is left in the io
    // folder's stdout and stderr files for the caller to read.
    const std::string Args = ReadWhole(Io + "args");
    // Takes the place of argv[0], the program's own path.
    std::vector<std::string> Words{std::string(Home) + "companion/vostrel-cli"};
    // Each NUL closes one word, so "a", NUL, NUL gives "a" and an empty argument. Text after the
    // last NUL is not passed on.
    for (std::size_t Start = 0, End; (End = Args.find('\0', Start)) != std::string::npos; Start = End + 1)
        Words.push_back(Args.substr(Start, End - Start));
    // The pointers lead into the strings held by Words, so they are gathered only once Words is
    // complete: growing the vector could move the strings and leave earlier pointers dangling.
    std::vector<char*> Argv;
    for (std::string& Word : Words) Argv.push_back(Word.data());
    // By C's convention argv[argc] is a null pointer; it isn't counted in the argc passed below,
    // which is Words.size().
    Argv.push_back(nullptr);
    int Status;
    {
        // Text still waiting in the buffers belongs to the old descriptors; unflushed, it would
        // end up in this command's files.
        std::fflush(stdout);
        std::fflush(stderr);
        TRedirect In(0, Io + "stdin", O_RDONLY);
        TRedirect Out(1, Io + "stdout", O_WRONLY | O_CREAT | O_TRUNC);
        TRedirect Err(2, Io + "stderr", O_WRONLY | O_CREAT | O_TRUNC);
        Status = VostrelCompanionMain(static_cast<int>(Words.size()), Argv.data());
        // Must come before the closing brace, while descriptors 1 and 2 still lead to the files.
        // The destructors then restore them, and output flushed later would go to the wrong place.
        std::fflush(stdout);
        std::fflush(stderr);
    }
    // The end-of-file and error marks belong to the stream and outlive the change of descriptor.
    // Since the process goes on to run further commands, a stdin left at its end could make the
    // next one read nothing.
    std::clearerr(stdin);
    std::clearerr(stdout);
    std::clearerr(stderr);
    return Status;
}

// The file readers' messages, kept by key for the page to show in its language.
class TKeptMessages : public TFileReport {
public:
    // Only notes the pair of keys, in the order reported; nothing is translated here.
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override {
        Messages.emplace_back(CaptionKey, MessageKey);
    }
    // Pairs as [["caption","message"],...], or [] when nothing was reported.
    std::string Json() const {
        std::string Out = "[";
        for (std::size_t i = 0; i < Messages.size(); ++i) {
            if (i) Out += ',';
            Out += "[" + Quoted(Messages[i].first) + "," + Quoted(Messages[i].second) + "]";
        }
        return Out + "]";
    }
    std::vector<std::pair<std::string, std::string>> Messages;
};

// The words Scene sends to the page. SetKind takes the enum's number instead, so the page deals
// with both forms. A value outside the listed kinds also comes out as "normal".
const char* KindName(TStateKind Kind) {
    switch (Kind) {
        case skAccept: return "accept";
        case skAcceptAndEnd: return "acceptAndEnd";
        case skFailAndEnd: return "failAndEnd";
        case skNormal: break;
    }
    return "normal";
}

// Starts with no machine. Until one is made or loaded, edits and queries answer with their own
// sign for nothing: false, -1, "null" or an empty array.
class TEditor {
public:
    // The assignment is handed a function that looks texts up at each call, so it follows a later
    // SetLanguage. The function holds this, so the object must stay at one address.
    TEditor() : Translation(Home), Assignment([this](const std::string& Key) { return Translation.GetText(Key); }) {
        Translation.LoadLanguage("en");
    }

    // "en" or "default" (Slovak), from the language folder.
    bool SetLanguage(const std::string& Name) { return Translation.LoadLanguage(Name); }
    std::string Text(const std::string& Key) const { return Translation.GetText(Key); }

    bool HasMachine() const { return Machine != nullptr; }
    // The previous machine is destroyed here together with everything the page's indices referred
    // to.
    void NewMachine(const val& Alphabet) {
        Machine = std::make_unique<TMachine>(TSymbolSet::FromText(BytesOf(Alphabet)), nullptr);
        Changed();
    }
    // The assignment is told of this too, though there is no machine left to check; CheckTask then
    // does nothing.
    void CloseMachine() {
        Machine.reset();
        Changed();
    }

    // A machine file's bytes; the machine shown stays unless a new one was
    // built. {"loaded":bool,"messages":[[captionKey,messageKey],...]}
    std::string Load(const val& Bytes) {
        TKeptMessages Report;
        TMachineFileLoad Loaded = LoadMachineBytes(BytesOf(Bytes), nullptr, Report);
        // Noted before the move below, which leaves Loaded.Machine null while the answer still
        // needs to know.
        const bool Built = Loaded.Machine != nullptr;
        if (Built) {
            Machine = std::move(Loaded.Machine);
            Changed();
        } else if (!Loaded.Reported) {
            // A general message for a failure the reader did not report itself, so that the page
            // has something to show.
            Report.ShowError("machine_load_from_file_caption", "machine_load_from_file_error_read");
        }
        return std::string("{\"loaded\":") + (Built ? "true" : "false") + ",\"messages\":" + Report.Json() + "}";
    }
    // The machine as its file's bytes.
    val Bytes() const { return ArrayOf(Machine ? SerializeMachine(*Machine) : std::string()); }

    // Everything the page draws, in model units:
    // {"alphabet":[codes],"complete":bool,"firstArrowAngle":deg,
    //  "states":[{"x","y","kind","free":bool}],
    //  "transitions":[{"source","target","kind":"normal"|"else","symbols":[codes],"label":text,"showLabel",
    //                  "loop":bool,"paired":bool,"angle","radius","loopCentre":[dx,dy],"labelAt":[x,y]}]}
    std::string Scene(bool Compact) const {
        // The JSON word null, not an empty string, so the page can parse the answer in either
        // case.
        if (!Machine) return "null";
        std::string Out = "{\"alphabet\":" + CodesJson(Machine->Alphabet.ToText());
        Out += std::string(",\"complete\":") + (Machine->IsComplete() ? "true" : "false");
        Out += ",\"firstArrowAngle\":" + Number(Machine->FirstStateArrowAngle) + ",\"states\":[";
        for (std::size_t i = 0; i < Machine->States.size(); ++i) {
            const TState& S = *Machine->States[i];
            if (i) Out += ',';
            Out += "{\"x\":" + std::to_string(S.X) + ",\"y\":" + std::to_string(S.Y) + ",\"kind\":\"" +
                   KindName(S.Kind) + "\",\"free\":" + (S.HasFreeSymbols(Machine->Alphabet) ? "true" : "false") + "}";
        }
        Out += "],\"transitions\":[";
        for (std::size_t i = 0; i < Machine->Transitions.size(); ++i) {
            const TTransition& T = *Machine->Transitions[i];
            if (i) Out += ',';
            int LX = 0, LY = 0;
            T.LabelAnchor(LX, LY);
            // Asked for every transition, loop or not; the page tells by "loop" whether the centre
            // matters.
            const TModelPoint C = T.LoopCentre();
            // Source and target are positions in the "states" array written above, which follows
            // the same list. "paired" is true for both of two transitions that join the same two
            // states in opposite directions, and false for a loop.
            Out += "{\"source\":" + std::to_string(Machine->IndexOfState(T.Source)) +
                   ",\"target\":" + std::to_string(Machine->IndexOfState(T.Target)) + ",\"kind\":\"" +
                   (T.Kind == ekElse ? "else" : "normal") + "\",\"symbols\":" + CodesJson(T.Symbols.ToText()) +
                   ",\"label\":" + Quoted(T.LabelText(Machine->Alphabet, Compact)) +
                   ",\"showLabel\":" + (T.ShowLabel ? "true" : "false") + ",\"loop\":" + (T.IsLoop() ? "true" : "false") +
                   ",\"paired\":" + (!T.IsLoop() && T.Target->HasTransitionTo(T.Source) ? "true" : "false") +
                   ",\"angle\":" + Number(T.Angle) + ",\"radius\":" + std::to_string(T.Radius) + ",\"loopCentre\":[" +
                   std::to_string(C.X) + "," + std::to_string(C.Y) + "],\"labelAt\":[" + std::to_string(LX) + "," +
                   std::to_string(LY) + "]}";
        }
        return Out + "]}";
    }

    // Edits, by the model's rules; each answers whether it was made.
    int AddState(int X, int Y, bool Snap) {
        if (!Machine) return -1;
        // Snapping comes before the collision test, so that the place tested is the one the state
        // will get.
        const int SX = Snap ? SnapCoordinate(X) : X, SY = Snap ? SnapCoordinate(Y) : Y;
        if (Machine->PositionCollides(SX, SY, nullptr)) return -1;
        Machine->AddState(SX, SY, false);
        Changed();
        // Counts on the model putting the new state last in its list.
        return static_cast<int>(Machine->States.size()) - 1;
    }
    bool MoveState(int Index, int X, int Y, bool Snap) {
        TState* S = StateOf(Index);
        if (!S) return false;
        const int SX = Snap ? SnapCoordinate(X) : X, SY = Snap ? SnapCoordinate(Y) : Y;
        // A move that snaps back to the present place is not an edit: it answers false and leaves
        // the assignment undisturbed. S is passed along because it is itself among the machine's
        // states.
        if ((S->X == SX && S->Y == SY) || Machine->PositionCollides(SX, SY, S)) return false;
        Machine->MoveState(S, SX, SY, false);
        Changed();
        return true;
    }
    bool DeleteState(int Index) {
        TState* S = StateOf(Index);
        if (!S) return false;
        Machine->DeleteState(S);
        Changed();
        return true;
    }
    bool SetKind(int Index, int Kind) {
        TState* S = StateOf(Index);
        // The range test relies on skNormal being the lowest and skFailAndEnd the highest value,
        // with no gaps between; it also makes the cast below sound. A kind added at either end has
        // to be allowed for here and in KindName.
        if (!S || Kind < skNormal || Kind > skFailAndEnd || S->Kind == Kind) return false;
        S->Kind = static_cast<TStateKind>(Kind);
        Changed();
        return true;
    }
    bool MakeFirst(int Index) {
        TState* S = StateOf(Index);
        // Being first already counts as no change, so false here doesn't mean only a bad index.
        if (!S || Machine->IsFirstState(S)) return false;
        Machine->MakeStateFirst(S);
        Changed();
        return true;
    }
    void SetFirstArrowAngle(int Degrees) {
        if (!Machine) return;
        Machine->SetFirstStateArrowAngle(Degrees);
        Changed();
    }
    bool CanAddTransition(int From, int To) const {
        // The test of Machine comes first, as the model can be asked only when there is one.
        return Machine && Machine->CanAddTransition(StateOf(From), StateOf(To));
    }
    // The alphabet's symbols From has left for a new transition.
    val FreeSymbols(int From, int Except) const {
        // A state that was found implies a machine, so Machine needs no test of its own below.
        // Except is a transition's index; -1 reaches the model as null, for no exception.
        const TState* S = StateOf(From);
        if (!S) return ArrayOf({});
        return ArrayOf(Machine->FreeSymbols(S, TransitionOf(Except)).ToText());
    }
    // Refuses in three stages: the two states, then a normal transition without symbols, then
    // whatever the model itself turns down by returning null. The index is searched for
    // afterwards, so nothing is assumed about where the model puts the new transition.
    int AddTransition(int From, int To, const val& Symbols, bool IsElse) {
        if (!CanAddTransition(From, To)) return -1;
        const std::string Codes = BytesOf(Symbols);
        if (!IsElse && Codes.empty()) return -1;
        TTransition* T = Machine->AddTransition(StateOf(From), StateOf(To), Codes, IsElse);
        if (!T) return -1;
        Changed();
        return IndexOfTransition(T);
    }
    // New symbols (or else) for a transition: only those its source leaves free.
    bool SetSymbols(int Index, const val& Symbols, bool IsElse) {
        TTransition* T = TransitionOf(Index);
        if (!T) return false;
        // All checks are made before the first assignment, so an answer of false leaves the
        // transition as it was.
        const TSymbolSet Wanted = TSymbolSet::FromText(BytesOf(Symbols));
        const TSymbolSet Free = Machine->FreeSymbols(T->Source, T);
        if (IsElse) {
            // A state may have one else transition at most. T itself is passed over, so asking for
            // else on a transition that has it already succeeds.
            for (const auto& Other : T->Source->Transitions)
                if (Other.get() != T && Other->Kind == ekElse) return false;
            T->Kind = ekElse;
            // An else transition carries no symbols of its own; old ones must not stay behind.
            T->Symbols.Clear();
        } else {
            // All or nothing: with {a, b} wanted and only a free, the difference {b} is not empty
            // and the whole request is refused.
            if (Wanted.IsEmpty() || !(Wanted - Free).IsEmpty()) return false;
            T->Kind = ekNormal;
            T->Symbols = Wanted;
        }
        Changed();
        return true;
    }
    bool DeleteTransition(int Index) {
        TTransition* T = TransitionOf(Index);
        if (!T) return false;
        Machine->DeleteTransition(T);
        Changed();
        return true;
    }
    bool SetLoopAngle(int Index, int Degrees) {
        TTransition* T = TransitionOf(Index);
        // The angle can be set for loops only; for a transition between two states the answer is
        // false.
        if (!T || !T->IsLoop()) return false;
        T->SetAngle(Degrees);
        Changed();
        return true;
    }

    // Hit tests in model units: an index, or -1.
    int StateAt(int X, int Y, int PickRadius) const {
        if (!Machine) return -1;
        return Machine->IndexOfState(Machine->StateAt(X, Y, PickRadius));
    }
    int TransitionAt(int X, int Y) const {
        if (!Machine) return -1;
        // IndexOfTransition answers -1 for a null pointer, which is what the page gets for no hit.
        return IndexOfTransition(Machine->TransitionAt(X, Y));
    }

    // A sentence's run as the animation shows it:
    // {"invalid":bool,"accepted":bool,"read":n,"final":state,"steps":[[from,symbol,to,transition],...]}
    std::string Trace(const val& Sentence, int MaxSteps) const {
        if (!Machine || Machine->States.empty()) return "null";
        const std::string Bytes = BytesOf(Sentence);
        // One byte outside the alphabet makes the whole sentence invalid before any step is run.
        // Unsigned, so that bytes from 0x80 up are looked up by their code.
        for (unsigned char C : Bytes)
            if (!Machine->Alphabet.Contains(C)) return "{\"invalid\":true}";
        // Raised to zero before the cast: -1 as std::size_t would be the largest number there is
        // and lift the limit altogether.
        const TRunTrace Run = TraceRun(*Machine, Bytes, static_cast<std::size_t>(std::max(0, MaxSteps)));
        std::string Out = std::string("{\"invalid\":false,\"accepted\":") + (Run.Accepted ? "true" : "false") +
                          ",\"read\":" + std::to_string(Run.Read) + ",\"final\":" + std::to_string(Run.Final) +
                          ",\"steps\":[";
        for (std::size_t i = 0; i < Run.Steps.size(); ++i) {
            const TRunTraceStep& S = Run.Steps[i];
            // The transition is looked up again from the state and the symbol read; if none is
            // found its index is written as -1.
            const TTransition* T = Machine->States[S.From]->FindTransitionFor(S.Symbol);
            if (i) Out += ',';
            Out += "[" + std::to_string(S.From) + "," + std::to_string(S.Symbol) + "," + std::to_string(S.To) + "," +
                   std::to_string(IndexOfTransition(T)) + "]";
        }
        return Out + "]}";
    }
    // The marker's places along a transition, step by step, as the window's
    // animation moves it.
    std::string MarkerPath(int Index) const {
        const TTransition* T = TransitionOf(Index);
        if (!T) return "[]";
        std::string Out = "[";
        // The path normally ends where the model says the step is no longer inside; the fixed
        // bound keeps the loop finite whatever the model answers.
        for (int Step = 0; Step < 100000 && T->IsAnimationStepInside(Step); ++Step) {
            int X = 0, Y = 0;
            T->AnimationMarkerPosition(Step, X, Y);
            if (Step) Out += ',';
            Out += "[" + std::to_string(X) + "," + std::to_string(Y) + "]";
        }
        return Out + "]";
    }

    // A test file run on the machine: {"error":{"key","line"}} or
    // {"passed","failed","tests":[{"line","expected":"accepted"|"refused"|"undecided","got","sentence":[codes]}],
    //  "transitionTaken":[0|1],"stateVisited":[0|1],"suggestions":[[codes]|null per transition]}
    std::string RunTests(const val& Bytes) const {
        // The file is read before the machine is looked at, so an error in it is reported even
        // when there is no machine.
        const TTestSuiteRead Read = ReadTestSuite(BytesOf(Bytes));
        if (!Read.Ok)
            return "{\"error\":{\"key\":" + Quoted(Read.Key) + ",\"line\":" + std::to_string(Read.Line) + "}}";
        if (!Machine || !Machine->IsComplete()) return "{\"error\":{\"key\":\"machine_determine_sentence_error_incomplete\",\"line\":0}}";
        // One table serves both the test run and the search for suggested sentences.
        const TCoverageTable Table(*Machine);
        const TSuiteRun Run = RunTestSuite(Table, Read.Suite);
        const TTransitionSentences Sentences(Table);
        std::string Out = "{\"passed\":" + std::to_string(Run.Passed) + ",\"failed\":" + std::to_string(Run.Failed) +
                          ",\"tests\":[";
        const TTestList& Tests = Read.Suite.Tests;
        for (std::size_t i = 0; i < Tests.size(); ++i) {
            const TExpectedVerdict E = Tests.Expected(i);
            // Verdicts stand in the order of the tests, so one index serves both. The third words
            // differ: an expectation may be "undecided", a result "invalid".
            const TRunVerdict G = Run.Verdicts[i];
            if (i) Out += ',';
            Out += "{\"line\":" + std::to_string(Tests.Line(i)) + ",\"expected\":\"" +
                   (E == TExpectedVerdict::Accepted ? "accepted" : E == TExpectedVerdict::Refused ? "refused" : "undecided") +
                   "\",\"got\":\"" +
                   (G == TRunVerdict::Accepted ? "accepted" : G == TRunVerdict::Refused ? "refused" : "invalid") +
                   "\",\"sentence\":" + CodesJson(Tests.Sentence(i)) + "}";
        }
        // Any value other than zero is written as 1, so the page gets plain flags.
        auto Flags = [](const std::vector<std::uint8_t>& V) {
            std::string S = "[";
            for (std::size_t i = 0; i < V.size(); ++i) S += (i ? "," : "") + std::to_string(V[i] ? 1 : 0);
            return S + "]";
        };
        Out += "],\"transitionTaken\":" + Flags(Run.TransitionTaken) + ",\"stateVisited\":" + Flags(Run.StateVisited) +
               ",\"suggestions\":[";
        // One entry for each transition, so positions match those in the scene. An empty sentence
        // is written [], which is not the same as null for a transition that can't be taken.
        for (int i = 0; i < Sentences.TransitionCount(); ++i) {
            if (i) Out += ',';
            Out += Sentences.CanBeTaken(i) ? CodesJson(Sentences.SentenceFor(i)) : "null";
        }
        return Out + "]}";
    }

    // Classes of states with the same future, a number per state; null for
    // an incomplete machine.
    std::string StateClassesJson() const {
        if (!Machine || !Machine->IsComplete()) return "null";
        const TRunTable Table(*Machine, false);
        const std::vector<int> Classes = StateClasses(Table);
        std::string Out = "[";
        // Entry i belongs to state i, and equal numbers mark one class: [0,1,0] says that states 0
        // and 2 behave alike. Only the machine's own states are written, as counted by the table.
        for (int i = 0; i < Table.MachineStateCount(); ++i) Out += (i ? "," : "") + std::to_string(Classes[i]);
        return Out + "]";
    }

    // The Assignment panel's logic, with its texts in the current language.
    std::string OpenTask(const std::string& Path) {
        std::string Problem;
        if (Assignment.Open(Path, Problem)) return "";
        // An empty answer means success, so a failure that came without a text is given "?" to
        // tell the two apart.
        return Problem.empty() ? std::string("?") : Problem;
    }
    bool TaskOpen() const { return Assignment.IsOpen(); }
    // The task is asked for only while one is open; otherwise the title is empty.
    std::string TaskTitle() const { return Assignment.IsOpen() ? Assignment.Task().Title : ""; }
    std::string TaskStatement() const { return Assignment.IsOpen() ? Assignment.Task().Statement : ""; }
    // The machine as an assignment's reference, as the window's "Save as
    // assignment" writes it; empty for an incomplete machine.
    val TaskBytes(const std::string& Title, const std::string& Statement, int MaxStates, int Length) const {
        if (!Machine || !Machine->IsComplete()) return ArrayOf({});
        TTask Task;
        Task.Title = Title;
        Task.Statement = Statement;
        // Values out of range are brought to the nearest allowed one, not refused: MaxStates -3
        // becomes 0, Length 0 becomes 1 and 50 becomes 30.
        Task.MaxStates = std::max(0, MaxStates);
        Task.Length = std::clamp(Length, 1, 30);
        // The same form that Bytes() returns, so the reference is an ordinary machine file inside
        // the task.
        Task.MachineBytes = SerializeMachine(*Machine);
        return ArrayOf(WriteTask(Task));
    }
    void CheckTask() {
        // Returns nothing; the page fetches the outcome with TaskTexts.
        if (Assignment.IsOpen() && Machine) Assignment.Check(*Machine);
    }
    void RevealHint() { Assignment.RevealHint(); }
    // {"header","verdict","sentence","wrong","hint","canShow","canHint","counterexample":[codes]|null}
    std::string TaskTexts() const {
        // Before there is a result the score is null. The counterexample is read through Result on
        // the strength of CanShowSentence() alone, so that must be true only when a result exists.
        const auto& Result = Assignment.Result();
        return "{\"header\":" + Quoted(Assignment.HeaderText()) + ",\"verdict\":" + Quoted(Assignment.VerdictText()) +
               ",\"sentence\":" + Quoted(Assignment.SentenceText()) + ",\"wrong\":" + Quoted(Assignment.WrongText()) +
               ",\"hint\":" + Quoted(Assignment.HintText()) + ",\"canShow\":" +
               (Assignment.CanShowSentence() ? "true" : "false") + ",\"canHint\":" +
               (Assignment.CanHint() ? "true" : "false") + ",\"hintStep\":" + std::to_string(Assignment.HintStep()) +
               ",\"score\":" + (Result ? std::to_string(Result->Score) : "null") + ",\"counterexample\":" +
               (Assignment.CanShowSentence() ? CodesJson(Result->Counterexample) : "null") + "}";
    }

private:
    // Called after the machine has been altered, never before. A new edit method has to call it as
    // well, or an open assignment won't learn that the machine differs from the one it checked.
    void Changed() {
        if (Assignment.IsOpen()) Assignment.MachineChanged();
    }
    // Null for no machine and for an index out of range, so callers test one thing. The pointer
    // belongs to the machine and is good only until the state is deleted or the machine replaced.
    TState* StateOf(int Index) const {
        if (!Machine || Index < 0 || static_cast<std::size_t>(Index) >= Machine->States.size()) return nullptr;
        return Machine->States[static_cast<std::size_t>(Index)].get();
    }
    // The same checks as StateOf. The machine's list holds plain pointers, unlike its list of
    // states, so there is no .get() here.
    TTransition* TransitionOf(int Index) const {
        if (!Machine || Index < 0 || static_cast<std::size_t>(Index) >= Machine->Transitions.size()) return nullptr;
        return Machine->Transitions[static_cast<std::size_t>(Index)];
    }
    // The reverse of TransitionOf, by a search from the start; it compares addresses, not
    // contents.
    int IndexOfTransition(const TTransition* T) const {
        if (!Machine || !T) return -1;
        for (std::size_t i = 0; i < Machine->Transitions.size(); ++i)
            if (Machine->Transitions[i] == T) return static_cast<int>(i);
        return -1;
    }

    // Null means that no machine is open.
    std::unique_ptr<TMachine> Machine;
    // Must stay ahead of Assignment, which looks its texts up here: members are built in this
    // order and destroyed in reverse, so the translation outlives its user.
    TApplicationTranslation Translation;
    TAssignment Assignment;
};

}  // namespace

// The quoted names are what JavaScript calls, so changing one breaks the page, while a C++ method
// can be renamed freely. Embind passes std::string as UTF-8 text, which is why raw bytes travel as
// Uint8Array.
EMSCRIPTEN_BINDINGS(vostrel) {
    emscripten::function("companion", &Companion);
    // JavaScript has to call delete() on an Editor it no longer needs; embind doesn't count on
    // garbage collection to run the C++ destructor.
    emscripten::class_<TEditor>("Editor")
        .constructor<>()
        .function("setLanguage", &TEditor::SetLanguage)
        .function("text", &TEditor::Text)
        .function("hasMachine", &TEditor::HasMachine)
        .function("newMachine", &TEditor::NewMachine)
        .function("closeMachine", &TEditor::CloseMachine)
        .function("load", &TEditor::Load)
        .function("bytes", &TEditor::Bytes)
        .function("scene", &TEditor::Scene)
        .function("addState", &TEditor::AddState)
        .function("moveState", &TEditor::MoveState)
        .function("deleteState", &TEditor::DeleteState)
        .function("setKind", &TEditor::SetKind)
        .function("makeFirst", &TEditor::MakeFirst)
        .function("setFirstArrowAngle", &TEditor::SetFirstArrowAngle)
        .function("canAddTransition", &TEditor::CanAddTransition)
        .function("freeSymbols", &TEditor::FreeSymbols)
        .function("addTransition", &TEditor::AddTransition)
        .function("setSymbols", &TEditor::SetSymbols)
        .function("deleteTransition", &TEditor::DeleteTransition)
        .function("setLoopAngle", &TEditor::SetLoopAngle)
        .function("stateAt", &TEditor::StateAt)
        .function("transitionAt", &TEditor::TransitionAt)
        .function("trace", &TEditor::Trace)
        .function("markerPath", &TEditor::MarkerPath)
        .function("runTests", &TEditor::RunTests)
        .function("stateClasses", &TEditor::StateClassesJson)
        .function("openTask", &TEditor::OpenTask)
        .function("taskOpen", &TEditor::TaskOpen)
        .function("taskTitle", &TEditor::TaskTitle)
        .function("taskStatement", &TEditor::TaskStatement)
        .function("taskBytes", &TEditor::TaskBytes)
        .function("checkTask", &TEditor::CheckTask)
        .function("revealHint", &TEditor::RevealHint)
        .function("taskTexts", &TEditor::TaskTexts);
}
