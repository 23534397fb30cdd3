// The controller's core: settings and window placement, the close query, the
// view geometry, the grid and the message overlays.
#include <cstdlib>
#include <limits>
#include <utility>

#include <QPainter>

#include "app_test_support.h"
#include "render/renderer.h"
#include "app/file_feature.h"
#include "app/settings.h"

namespace {

class TRecordingWindow : public TWindowPlacementTarget {
public:
    TWindowPlacement Placement;
    std::vector<std::string> Calls;
    TWindowPlacement GetPlacement() const override { return Placement; }
    void SetMaximized(int Left, int Top) override {
        Calls.push_back("maximized " + std::to_string(Left) + " " + std::to_string(Top));
    }
    void SetNormal(int Left, int Top, int Width, int Height) override {
        Calls.push_back("normal " + std::to_string(Left) + " " + std::to_string(Top) + " " + std::to_string(Width) +
                        " " + std::to_string(Height));
    }
};

class AppCore : public TControlFixture {
protected:
    // A second start of the program on the same settings.
    void Restart() {
        Control.reset();
        Control = std::make_unique<TApplicationControl>(&Surface, RuntimePath(), &Ui);
        Control->ViewFeature().SetView(Width, Height, 0, 0);
    }
};

TEST_F(AppCore, FirstStartUsesDefaultsAndKeepsTheDesignPlacement) {
    EXPECT_TRUE(Control->Registry().KeyCreated);
    EXPECT_FALSE(Control->ViewFeature().SnapToGrid());
    EXPECT_FALSE(Control->HasMachine());
    EXPECT_TRUE(Control->ViewFeature().NoMachineMessage().IsVisible());
    EXPECT_FALSE(Control->ViewFeature().IncompleteMessage().IsVisible());
    EXPECT_FALSE(Control->ViewFeature().SentenceMessage().IsVisible());
    TRecordingWindow Window;
    Control->RestoreWindowPlacement(Window);
    EXPECT_TRUE(Window.Calls.empty());
}

TEST_F(AppCore, PlacementWrittenOnCloseIsRestoredOnTheNextStart) {
    const struct {
        TWindowPlacement Stored;
        std::vector<std::string> Calls;
    } Cases[] = {
        {{10, 20, 640, 480, false}, {"normal 10 20 640 480"}},
        {{-5, 7, 300, 200, true}, {"maximized -5 7"}},
        {{0, 0, 0, 0, false}, {}},  // all zeros: nothing changed
    };
    for (const auto& C : Cases) {
        TRecordingWindow Window;
        Window.Placement = C.Stored;
        ASSERT_TRUE(Control->CanCloseApplication(Window));  // no machine: no question
        EXPECT_TRUE(Ui.Asked.empty());
        Restart();
        EXPECT_FALSE(Control->Registry().KeyCreated);
        TRecordingWindow Next;
        Control->RestoreWindowPlacement(Next);
        EXPECT_EQ(Next.Calls, C.Calls);
    }
}

TEST_F(AppCore, CloseQueryAsksAboutAnOpenMachineAndRefusesDuringAnAnimation) {
    ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
    AddState(0, 0);  // unsaved, so the question comes
    TRecordingWindow Window;
    Window.Placement = {1, 2, 3, 4, false};

    Control->AnimationFeature().HoldForTest(true);
    EXPECT_FALSE(Control->CanCloseApplication(Window));
    EXPECT_TRUE(Ui.Asked.empty());
    Control->AnimationFeature().HoldForTest(false);

    Ui.Answers = {TModalResult::Cancel};
    EXPECT_FALSE(Control->CanCloseApplication(Window));
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Caption, T("appformcaption"));
    EXPECT_EQ(Ui.Asked[0].Text, T("appformcloseprompt"));
    EXPECT_EQ(Ui.Asked[0].Buttons, unsigned(mbYes | mbNo | mbCancel));
    EXPECT_EQ(TAppRegistry().ReadInteger("window_x"), 0);

    // Yes without a file name: the save dialog; cancelling it keeps the program open.
    Ui.Answers = {TModalResult::Yes};
    Ui.Files = {std::nullopt};
    EXPECT_FALSE(Control->CanCloseApplication(Window));
    EXPECT_EQ(Ui.Asked.back().Kind, TAskKind::FileDialog);
    EXPECT_EQ(TAppRegistry().ReadInteger("window_x"), 0);

    Ui.Answers = {TModalResult::No};
    EXPECT_TRUE(Control->CanCloseApplication(Window));
    EXPECT_EQ(TAppRegistry().ReadInteger("window_x"), 1);
    EXPECT_EQ(TAppRegistry().ReadInteger("window_height"), 4);
}

TEST_F(AppCore, SnapSwitchIsWrittenOnlyWhenItChanges) {
    Control->ViewFeature().SetSnapToGrid(true);
    EXPECT_TRUE(TAppRegistry().ReadBool("snaptogrid"));
    // Changed behind the controller's back: setting the same value writes nothing.
    TAppRegistry().WriteBool("snaptogrid", false);
    Control->ViewFeature().SetSnapToGrid(true);
    EXPECT_FALSE(TAppRegistry().ReadBool("snaptogrid"));
    Restart();
    EXPECT_FALSE(Control->ViewFeature().SnapToGrid());
}

TEST_F(AppCore, LanguageIsStoredAndLoaded) {
    Control->SetLanguage("en");
    EXPECT_EQ(TAppRegistry().ReadString("language"), "en");
    const std::string English = T("appformcaption");
    Restart();
    EXPECT_EQ(T("appformcaption"), English);
}

// Drawing and hit testing share one mapping: the pixel the model's origin is
// drawn on is the pixel a click must hit to mean the origin, odd sizes too.
TEST_F(AppCore, OddSurfaceRoundsTheOriginHalfToEvenForDrawingAndClicksAlike) {
    const struct {
        int W, H, OffsetX, OffsetY;
        int OX, OY;  // drawing origin
    } Cases[] = {
        {101, 51, 0, 0, 50, 26},   // 50.5 -> 50, 25.5 -> 26
        {103, 53, 0, 0, 52, 26},   // 51.5 -> 52, 26.5 -> 26
        {101, 51, 1, 1, 52, 26},   // 51.5 -> 52, 26.5 -> 26
        {100, 50, -7, 3, 43, 28},  // even sizes have no half pixel
    };
    for (const auto& C : Cases) {
        Control->ViewFeature().SetView(C.W, C.H, C.OffsetX, C.OffsetY);
        const TViewMapping View = Control->ViewFeature().Mapping();
        EXPECT_EQ(View.OriginX(), C.OX) << C.W;
        EXPECT_EQ(View.OriginY(), C.OY) << C.H;
        EXPECT_EQ(View.ModelX(C.OX), 0) << C.W;
        EXPECT_EQ(View.ModelY(C.OY), 0) << C.H;
    }
}

TEST_F(AppCore, SetViewKeepsTheOffsetsWhileAnAnimationRuns) {
    Control->ViewFeature().SetView(300, 200, 5, 6);
    Control->AnimationFeature().HoldForTest(true);
    Control->ViewFeature().SetView(400, 250, 50, 60);
    EXPECT_EQ(Control->ViewFeature().Width(), 400);
    EXPECT_EQ(Control->ViewFeature().Height(), 250);
    EXPECT_EQ(Control->ViewFeature().OffsetX(), 5);
    EXPECT_EQ(Control->ViewFeature().OffsetY(), 6);
    Control->AnimationFeature().HoldForTest(false);
}

// A damaged file may put a state at the ends of the 32-bit range; the view
// following the animation marker there must stay defined (the sanitizer
// build turns an overflow into a failure) and still face the marker.
TEST_F(AppCore, FollowingAMarkerAtTheEndsOfTheRangeKeepsTheViewDefined) {
    constexpr int Min = std::numeric_limits<int>::min(), Max = std::numeric_limits<int>::max();
    Control->ViewFeature().SetView(640, 480, 0, 0);
    // Within reach the marker's position is drawn at the view's centre.
    Control->AnimationFeature().MarkerAt(12345, -678);
    EXPECT_EQ(Control->ViewFeature().Mapping().SurfaceX(12345), 320);
    EXPECT_EQ(Control->ViewFeature().Mapping().SurfaceY(-678), 240);
    // At the ends the view goes as far as a surface reaches towards it.
    for (auto [X, Y] : {std::pair{Min, Max}, std::pair{Max, Min}}) {
        Control->AnimationFeature().MarkerAt(X, Y);
        const TViewMapping View = Control->ViewFeature().Mapping();
        EXPECT_EQ(Control->ViewFeature().OffsetX(), X < 0 ? SurfaceLimit : -SurfaceLimit);
        EXPECT_EQ(Control->ViewFeature().OffsetY(), Y < 0 ? SurfaceLimit : -SurfaceLimit);
        EXPECT_EQ(View.ModelX(320), X < 0 ? -SurfaceLimit : SurfaceLimit);
        EXPECT_EQ(View.ModelY(240), Y < 0 ? -SurfaceLimit : SurfaceLimit);
        Control->ViewFeature().Draw();
    }
}

QRgb Pixel(const QImage& Image, int X, int Y) {
    return Image.pixel(X, Y) & 0xFFFFFF;
}

TEST_F(AppCore, GridLinesAndAxesFollowTheOffsets) {
    Control->ViewFeature().NoMachineMessage().SetVisible(false);  // the overlay would cover a corner
    const QRgb Black = 0x000000, Major = 0xC0C0C0, Minor = 0xDEDEDE, White = 0xFFFFFF;
    const struct {
        int W, H, OffsetX, OffsetY;
    } Views[] = {{640, 480, 0, 0}, {641, 481, 0, 0}, {640, 480, 7, -33}, {640, 480, -230, 45}};
    for (const auto& V : Views) {
        Surface = QImage(V.W, V.H, QImage::Format_RGB32);
        Control->ViewFeature().SetView(V.W, V.H, V.OffsetX, V.OffsetY);
        Control->ViewFeature().Draw();
        const int AX = V.W / 2 + V.OffsetX, AY = V.H / 2 + V.OffsetY;
        // A row and a column that cross no horizontal or vertical line.
        const int Row = AY + 10, Column = AX + 10;
        EXPECT_EQ(Pixel(Surface, AX, Row), Black) << V.W << " " << V.OffsetX;
        EXPECT_EQ(Pixel(Surface, Column, AY), Black);
        for (int Step = -15; Step <= 15; ++Step) {
            const int X = AX + 20 * Step, Y = AY + 20 * Step;
            const QRgb Expected = Step == 0 ? Black : Step % 10 == 0 ? Major : Minor;
            if (X >= 0 && X < V.W) {
                EXPECT_EQ(Pixel(Surface, X, Row), Expected) << "x " << X;
            }
            if (Y >= 0 && Y < V.H) {
                EXPECT_EQ(Pixel(Surface, Column, Y), Expected) << "y " << Y;
            }
            if (X + 5 >= 0 && X + 5 < V.W) {
                EXPECT_EQ(Pixel(Surface, X + 5, Row), White);
            }
        }
    }
}

TEST_F(AppCore, DrawCallsTheResizeHandlerFirstAndReportsTheSurface) {
    std::vector<std::string> Calls;
    Control->ViewFeature().SetOnResize([&] { Calls.push_back("resize"); });
    Control->ViewFeature().SetOnSurfaceDrawn([&] { Calls.push_back("drawn"); });
    Control->ViewFeature().Draw();
    EXPECT_EQ(Calls, (std::vector<std::string>{"resize", "drawn"}));
}

TEST_F(AppCore, MissingGraphicsConfigurationFailsWithAnErrorBox) {
    TApplicationControl Elsewhere(&Surface, ConfigDir.path().toStdString() + "/", &Ui);
    EXPECT_FALSE(Elsewhere.LoadGraphics());
    ASSERT_EQ(Ui.Asked.size(), 1u);
    EXPECT_EQ(Ui.Asked[0].Type, TMessageType::Error);
}

// Overlays -----------------------------------------------------------------

class AppOverlays : public TControlFixture {
protected:
    // Red pixels in the overlays' corner.
    int RedPixels() {
        Control->ViewFeature().Draw();
        int Count = 0;
        for (int Y = 0; Y < 40; ++Y)
            for (int X = 0; X < 400; ++X) {
                const QColor C = Surface.pixelColor(X, Y);
                if (C.red() > 200 && C.green() < 120 && C.blue() < 120) ++Count;
            }
        return Count;
    }
};

TEST_F(AppOverlays, PulseStaysWithinBoundsAndRunsAFullCycleOf96Steps) {
    TApplicationMessageRenderer& M = Control->ViewFeature().NoMachineMessage();
    ASSERT_TRUE(M.IsVisible());
    EXPECT_EQ(M.Alpha.load(), 255);
    std::vector<int> Seen;
    for (int Step = 0; Step < 96; ++Step) {
        bool Redraw = false;
        M.FadeStep(Redraw);
        EXPECT_TRUE(Redraw);
        Seen.push_back(M.Alpha.load());
        ASSERT_GE(Seen.back(), 63);
        ASSERT_LE(Seen.back(), 255);
    }
    EXPECT_EQ(Seen.front(), 251);
    EXPECT_EQ(Seen[47], 63);
    EXPECT_EQ(Seen[48], 67);
    EXPECT_EQ(Seen.back(), 255);
}

TEST_F(AppOverlays, ShowingAShownOverlayStartsNoSecondChain) {
    TApplicationMessageRenderer& M = Control->ViewFeature().IncompleteMessage();
    M.SetVisible(true);
    bool Redraw = false;
    M.FadeStep(Redraw);
    const int Phase = M.Alpha.load();
    M.SetVisible(true);
    EXPECT_EQ(M.Alpha.load(), Phase);
    // The first showing queued one step, each FadeStep above one more.
    EXPECT_EQ(Control->RenderThread().RemoveJobs(&M), 2u);
}

TEST_F(AppOverlays, AHiddenOverlayPaintsNothingAndItsQueuedStepEndsTheChain) {
    EXPECT_GT(RedPixels(), 50);
    TApplicationMessageRenderer& M = Control->ViewFeature().NoMachineMessage();
    M.SetVisible(false);
    EXPECT_EQ(RedPixels(), 0);
    Control->RenderThread().RemoveJobs(&M);
    bool Redraw = true;
    M.FadeStep(Redraw);
    EXPECT_FALSE(Redraw);
    EXPECT_EQ(Control->RenderThread().RemoveJobs(&M), 0u);
}

TEST_F(AppOverlays, AtLowAlphaTheTextIsFainter) {
    const int Full = RedPixels();
    Control->ViewFeature().NoMachineMessage().Alpha.store(63);
    EXPECT_LT(RedPixels(), Full / 2);
}

TEST_F(AppOverlays, ATextThatIsNoKeyIsShownUnchanged) {
    QImage A(300, 40, QImage::Format_RGB32), B(300, 40, QImage::Format_ARGB32);
    A.fill(Qt::white);
    B.fill(Qt::white);
    const auto Text = [this](const std::string& Key) { return Control->GetText(Key); };
    TApplicationMessageRenderer Plain("no such key 123", 0, &Control->RenderThread(), Text);
    TApplicationMessageRenderer Hidden("msg_error_no_machine", 0, &Control->RenderThread(), Text);
    Plain.SetVisible(true);
    {
        QPainter Canvas(&A);
        Plain.Render(Canvas);
    }
    int Blue = 0;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X)
            if (A.pixelColor(X, Y).blue() > 200 && A.pixelColor(X, Y).red() < 100) ++Blue;
    EXPECT_GT(Blue, 50);
    // Hidden: nothing at all.
    {
        QPainter Canvas(&B);
        Hidden.Render(Canvas);
    }
    EXPECT_EQ(B.pixel(5, 5), QColor(Qt::white).rgb());
}

// A remaining sentence may be as long as a file allows. The overlay shows
// what fits on the surface, ending in an ellipsis, and over a whole pulse
// keeps no more than a bounded amount of pictures.
TEST_F(AppOverlays, ALongSentenceIsCutToTheSurfaceAndItsPicturesStayBounded) {
    TApplicationMessageRenderer& M = Control->ViewFeature().SentenceMessage();
    const std::string Head = T("anim_remaining_sentence") + ": ";
    for (std::size_t Length : {2000, 1000000}) {
        SCOPED_TRACE(Length);
        M.SetText(Head + std::string(Length, '0'));
        M.SetVisible(true);
        for (int Step = 0; Step < 96; ++Step) {
            bool Redraw = false;
            M.FadeStep(Redraw);
            Control->ViewFeature().Draw();
        }
        EXPECT_LE(M.CachedBytes(), TApplicationMessageRenderer::CacheLimit);
        const std::string Shown = M.ShownText();
        EXPECT_EQ(Shown.substr(0, Head.size() + 10), Head + "0000000000");
        EXPECT_EQ(Shown.substr(Shown.size() - 3), "\u2026");
        EXPECT_LT(Shown.size(), std::size_t(Width));
        // The shown part reaches the surface's right edge.
        int Blue = 0;
        for (int Y = 0; Y < 40; ++Y)
            for (int X = Width - 80; X < Width; ++X)
                if (Surface.pixelColor(X, Y).blue() > 200 && Surface.pixelColor(X, Y).red() < 150) ++Blue;
        EXPECT_GT(Blue, 20);
        M.SetVisible(false);
    }
}

}  // namespace
