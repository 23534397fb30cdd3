// The editing history on a machine of 100 000 states (300 000 transitions,
// bench/random_machine_file.h), through the controller as the window uses it.
//
//   BM_UndoRedo/<edit>   one undo and one redo of the edit, alternately; the
//                        time shown is per step (target: at most 1 ms)
//   BM_ModelMove         the baseline, in the same run: the same move made
//                        straight on the model, as the program moved states
//                        before it kept a history
//   BM_HistoryMemory     10 000 steps of mixed edits; heap_MB is what the
//                        history adds beyond the edits' own changes to the
//                        machine (target: under 50 MB); machine_MB is the
//                        machine itself, for scale
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include "app/tools_feature.h"
#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/appcontrol.h"
#include "random_machine_file.h"

namespace {

constexpr int StateCount = 100000;
constexpr int SymbolCount = 3;

// Every question answered Yes; nothing is shown.
class TYesInterface final : public TUserInterface {
public:
    TModalResult ShowMessage(const std::string&, const std::string&, TMessageType, unsigned,
                             TModalResult) override {
        return TModalResult::Yes;
    }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool RunFileDialog(TFileDialog&, bool) override { return false; }
    void ClearClipboard() override {}
    void SetClipboardText(const std::string&) override {}
};

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// One controller with the big machine open, shared by the benchmarks.
struct TSession {
    TSession() {
        qputenv("VOSTREL_CONFIG_DIR", Folder.path().toUtf8());
        const std::string Name = Folder.path().toStdString() + "/big.mch";
        SaveRandomCompleteMachine(Name, StateCount, SymbolCount);
        const std::size_t Before = HeapInUse();
        Control = std::make_unique<TApplicationControl>(&Surface, std::string(VOSTREL_PROGRAM_DIR) + "/", &Ui);
        Control->ViewFeature().SetView(800, 600, 0, 0);
        if (!Control->Files().OpenMachineFile(Name)) std::abort();
        MachineBytes = HeapInUse() - Before;
    }
    QTemporaryDir Folder;
    QImage Surface{800, 600, QImage::Format_RGB32};
    TYesInterface Ui;
    std::unique_ptr<TApplicationControl> Control;
    std::size_t MachineBytes = 0;
};

TSession& Session() {
    static TSession S;
    return S;
}

// A spot for a state of the grid (120 apart) that no other state is too near
// (100): a step of 10 off the grid, or back onto it.
int FreeX(const TState& S) { return S.X % 120 == 0 ? S.X + 10 : S.X - 10; }

void UndoRedo(benchmark::State& State, const std::function<void(TApplicationControl&)>& Edit) {
    TApplicationControl& Control = *Session().Control;
    Edit(Control);
    if (!Control.Editing().History().CanUndo()) {
        State.SkipWithError("the edit made no step");
        return;
    }
    bool Undone = false;
    for (auto _ : State) {
        if (Undone)
            Control.Editing().History().Redo();
        else
            Control.Editing().History().Undo();
        Undone = !Undone;
    }
    if (Undone) Control.Editing().History().Redo();
    Control.Editing().History().Undo();  // the next benchmark starts from the file's machine
}

void BM_UndoRedoMove(benchmark::State& State) {
    UndoRedo(State, [](TApplicationControl& C) {
        const TState& S = *C.Document().Machine->States[StateCount / 2];
        C.Editing().MoveStateTo(StateCount / 2, FreeX(S), S.Y);
    });
}

void BM_UndoRedoStateKind(benchmark::State& State) {
    UndoRedo(State, [](TApplicationControl& C) {
        C.Editing().SelectState(StateCount / 2);
        C.Editing().SetSelectedStateKind(skFailAndEnd);
        if (!C.Editing().History().CanUndo()) C.Editing().SetSelectedStateKind(skNormal);
    });
}

void BM_UndoRedoDeleteTransition(benchmark::State& State) {
    UndoRedo(State, [](TApplicationControl& C) {
        C.Editing().SelectTransition(StateCount / 2, 1);
        C.Editing().DeleteSelected();
    });
}

void BM_UndoRedoDeleteState(benchmark::State& State) {
    UndoRedo(State, [](TApplicationControl& C) {
        C.Editing().SelectState(StateCount / 2);
        C.Editing().DeleteSelected();
    });
}

void BM_UndoRedoAddState(benchmark::State& State) {
    UndoRedo(State, [](TApplicationControl& C) {
        // Beside the grid. The new state lacks transitions: undoing it looks
        // at every state for the incomplete overlay.
        const TViewMapping View = C.ViewFeature().Mapping();
        C.Editing().AddStateAt(View.SurfaceX(-1000), View.SurfaceY(0));
    });
}

void BM_UndoRedoMinimise(benchmark::State& State) {
    UndoRedo(State, [](TApplicationControl& C) { C.Tools().MinimiseMachine(); });
}

void BM_ModelMove(benchmark::State& State) {
    TMachine& Machine = *Session().Control->Document().Machine;
    TState* S = Machine.States[StateCount / 2].get();
    const int X = S->X, Y = S->Y;
    bool Away = false;
    for (auto _ : State) {
        Machine.MoveState(S, Away ? X : X + 60, Y, false);
        Away = !Away;
    }
    Machine.MoveState(S, X, Y, false);
}

void BM_HistoryMemory(benchmark::State& State) {
    TApplicationControl& Control = *Session().Control;
    for (auto _ : State) {
        State.PauseTiming();
        // Earlier benchmarks leave a step to redo (a minimal machine among
        // them): a small edit frees it before the count starts.
        const TState& First = *Control.Document().Machine->States[0];
        Control.Editing().MoveStateTo(0, FreeX(First), First.Y);
        Control.Editing().History().Undo();
        const std::size_t Before = HeapInUse();
        State.ResumeTiming();
        // Moves of different states, kind changes, label switches and
        // deleted transitions in turn: none merges with the one before.
        for (int Step = 0; Step < 10000; ++Step) {
            const int I = (Step * 7919) % StateCount;
            switch (Step % 4) {
            case 0: {
                const TState& S = *Control.Document().Machine->States[I];
                Control.Editing().MoveStateTo(I, FreeX(S), S.Y);
                break;
            }
            case 1:
                Control.Editing().SelectState(I);
                Control.Editing().Selection().State->Kind == skFailAndEnd ? Control.Editing().SetSelectedStateKind(skNormal)
                                                                : Control.Editing().SetSelectedStateKind(skFailAndEnd);
                break;
            case 2:
                Control.Editing().SelectTransition(I, 0);
                Control.Editing().SetSelectedLabelVisible(!Control.Editing().GetSelectedLabelVisible());
                break;
            default:
                Control.Editing().SelectTransition(I, 2);
                Control.Editing().DeleteSelected();
            }
        }
        State.PauseTiming();
        // A deleted transition still lives, in its step: the history holds it.
        const std::size_t After = HeapInUse();
        State.counters["heap_MB"] = (double(After) - double(Before)) / 1e6;
        State.counters["machine_MB"] = double(Session().MachineBytes) / 1e6;
        while (Control.Editing().History().CanUndo()) Control.Editing().History().Undo();
        State.ResumeTiming();
    }
}

BENCHMARK(BM_ModelMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoStateKind)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoDeleteTransition)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoDeleteState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoAddState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UndoRedoMinimise)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_HistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
