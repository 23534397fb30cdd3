// The cost of one redraw of the idle program: white background, grid and the
// pulsing no-machine overlay at 1920 x 1080. The overlay's pulse redraws the
// whole surface every 40 ms, so this cost is paid continuously; the share of
// one core it takes is time per redraw / 40 ms. The baseline, measured in the
// same run, is a plain QPainter fill of the same surface.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "app/appcontrol.h"
#include "app/message_renderer.h"

namespace {

constexpr int Width = 1920, Height = 1080;

class TSilentUserInterface : public TUserInterface {
public:
    TModalResult ShowMessage(const std::string&, const std::string&, TMessageType, unsigned, TModalResult) override {
        return TModalResult::No;
    }
    bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    bool RunFileDialog(TFileDialog&, bool) override { return false; }
    void ClearClipboard() override {}
    void SetClipboardText(const std::string&) override {}
};

void BM_IdleRedraw(benchmark::State& State)
{
    QImage Surface(Width, Height, QImage::Format_RGB32);
    TSilentUserInterface UserInterface;
    TApplicationControl Control(&Surface, VOSTREL_RUNTIME_DIR "/", &UserInterface);
    Control.ViewFeature().SetView(Width, Height, 0, 0);
    if (!Control.LoadGraphics()) {
        State.SkipWithError("graphics not found beside the benchmark");
        return;
    }
    // The program pulses for minutes: measure the steady state, after one
    // whole pulse cycle (96 steps) has been drawn.
    for (int i = 0; i < 96; ++i) {
        bool Redraw = false;
        Control.ViewFeature().NoMachineMessage().FadeStep(Redraw);
        Control.ViewFeature().Draw();
    }
    int Step = 0;
    for (auto _ : State) {
        // Walk the pulse so every alpha value is drawn, as the fade jobs do.
        bool Redraw = false;
        if (++Step % 2 == 0) Control.ViewFeature().NoMachineMessage().FadeStep(Redraw);
        Control.ViewFeature().Draw();
        benchmark::DoNotOptimize(Surface.constBits());
    }
}
BENCHMARK(BM_IdleRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RedrawWithoutOverlay(benchmark::State& State)
{
    QImage Surface(Width, Height, QImage::Format_RGB32);
    TSilentUserInterface UserInterface;
    TApplicationControl Control(&Surface, VOSTREL_RUNTIME_DIR "/", &UserInterface);
    Control.ViewFeature().SetView(Width, Height, 0, 0);
    Control.ViewFeature().NoMachineMessage().SetVisible(false);
    for (auto _ : State) {
        Control.ViewFeature().Draw();
        benchmark::DoNotOptimize(Surface.constBits());
    }
}
BENCHMARK(BM_RedrawWithoutOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BaselineFill(benchmark::State& State)
{
    QImage Surface(Width, Height, QImage::Format_RGB32);
    for (auto _ : State) {
        QPainter Painter(&Surface);
        Painter.fillRect(Surface.rect(), Qt::white);
        Painter.end();
        benchmark::DoNotOptimize(Surface.constBits());
    }
}
BENCHMARK(BM_BaselineFill)->Unit(benchmark::kMillisecond)->UseRealTime();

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
