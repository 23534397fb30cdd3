// Peak memory (resident set) of the controller on a 1920 x 1080 surface
// while an animated test of a sentence of a million symbols runs for one
// whole pulse of the overlays (96 steps of 40 ms), with the render thread
// drawing as in the program. The baseline, measured first in the same run,
// is the same controller idle, with its no-machine overlay pulsing as long.
// The peak only grows within a process, so the two run in this order; the
// target is an animated peak under 200 MiB.
#include <sys/resource.h>

#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/appcontrol.h"
#include "app/message_renderer.h"
#include "model/machine.h"

namespace {

constexpr int Width = 1920, Height = 1080;
constexpr int PulseMs = 96 * TApplicationMessageRenderer::FadeInterval;
constexpr std::size_t SentenceLength = 1000000;

// Yes to every question, else for a new transition; the sentence for every
// input box.
class TAnsweringUserInterface : public TUserInterface {
public:
    TModalResult ShowMessage(const std::string&, const std::string&, TMessageType, unsigned, TModalResult) override {
        return TModalResult::Yes;
    }
    bool InputQuery(const std::string&, const std::string&, std::string& Value) override {
        Value = std::string(SentenceLength, '0');
        return true;
    }
    bool RunSymbolsDialog(TSymbolsDialog& Dialog) override {
        Dialog.Else = true;
        return true;
    }
    bool RunFileDialog(TFileDialog&, bool) override { return false; }
    void ClearClipboard() override {}
    void SetClipboardText(const std::string&) override {}
};

double PeakMiB()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return static_cast<double>(Usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Serves the render thread's redraws for Ms milliseconds, or until Done.
template <typename TDone>
void Serve(int Ms, TDone Done)
{
    QElapsedTimer Timer;
    Timer.start();
    while (Timer.elapsed() < Ms && !Done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct TProgram {
    QImage Surface{Width, Height, QImage::Format_RGB32};
    TAnsweringUserInterface UserInterface;
    TApplicationControl Control{&Surface, VOSTREL_RUNTIME_DIR "/", &UserInterface};
    int Draws = 0;

    bool Start()
    {
        Control.ViewFeature().SetView(Width, Height, 0, 0);
        Control.ViewFeature().SetOnSurfaceDrawn([this] { ++Draws; });
        if (!Control.LoadGraphics()) return false;
        Control.StartRenderer();
        return true;
    }
};

void BM_IdlePulse(benchmark::State& State)
{
    for (auto _ : State) {
        TProgram Program;
        if (!Program.Start()) {
            State.SkipWithError("graphics not found beside the benchmark");
            return;
        }
        Serve(PulseMs, [] { return false; });
        State.counters["draws"] = Program.Draws;
    }
    State.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_IdlePulse)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnimatedMillionSymbolSentence(benchmark::State& State)
{
    for (auto _ : State) {
        TProgram Program;
        if (!Program.Start()) {
            State.SkipWithError("graphics not found beside the benchmark");
            return;
        }
        // One state with an else loop: every symbol goes round it.
        TApplicationControl& Control = Program.Control;
        Control.Files().NewMachine(TSymbolSet::FromText("0"));
        Control.Editing().AddStateAt(Width / 2, Height / 2);
        Control.Editing().SelectAt(Width / 2, Height / 2);
        Control.Editing().SelectAt(Width / 2, Height / 2);
        Control.Editing().NewTransition();
        if (!Control.Document().Machine || !Control.Document().Machine->IsComplete()) {
            State.SkipWithError("the machine was not built");
            return;
        }
        bool Finished = false;
        Control.AnimationFeature().AnimateSentence([&] { Finished = true; });
        if (!Control.AnimationFeature().IsRunning()) {
            State.SkipWithError("the animation did not start");
            return;
        }
        Serve(PulseMs, [&] { return Finished; });
        State.counters["draws"] = Program.Draws;
        Control.AnimationFeature().Stop();
    }
    State.counters["peak_MiB"] = PeakMiB();
}
BENCHMARK(BM_AnimatedMillionSymbolSentence)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir ConfigDir;
    qputenv("VOSTREL_CONFIG_DIR", ConfigDir.path().toUtf8());
    QApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
