// The animated test with the render thread running: the animation walks the
// sentence, the view follows its marker, the end handler reports the answer
// computed before; Esc stops it; shutting down during one never hangs.
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "app_test_support.h"

namespace {

class AppAnimation : public TControlFixture {
protected:
    void SetUp() override {
        TControlFixture::SetUp();
        BuildEndsInOne();
        Control->ViewFeature().SetOnSurfaceDrawn([this] {
            ++Draws;
            Offsets.emplace_back(Control->ViewFeature().OffsetX(), Control->ViewFeature().OffsetY());
        });
        Control->StartRenderer();
    }

    // Serves the main thread's events (the render thread's synchronized
    // calls) until Done or the time is up.
    static bool Spin(const std::function<bool()>& Done, int Milliseconds = 10000) {
        QElapsedTimer Timer;
        Timer.start();
        while (!Done() && Timer.elapsed() < Milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return Done();
    }
    bool Saw(int OffsetX, int OffsetY) const {
        for (const auto& [X, Y] : Offsets)
            if (X == OffsetX && Y == OffsetY) return true;
        return false;
    }

    int Draws = 0;
    std::vector<std::pair<int, int>> Offsets;
};

TEST_F(AppAnimation, WalksTheSentenceWithTheViewFollowingAndReportsTheAnswerAtTheEnd) {
    Control->ViewFeature().SetView(Width, Height, 33, 44);
    bool Finished = false, RunningAtEnd = true;
    TSentenceResult ResultAtEnd = TSentenceResult::NotTested;
    Ui.Inputs = {std::string("1")};
    Control->AnimationFeature().AnimateSentence([&] {
        Finished = true;
        RunningAtEnd = Control->AnimationFeature().IsRunning();
        ResultAtEnd = Control->AnimationFeature().TestResult();
        Control->ViewFeature().SetView(Width, Height, 33, 44);  // as the window does
    });
    ASSERT_TRUE(Control->AnimationFeature().IsRunning());
    EXPECT_EQ(Control->AnimationFeature().TestResult(), TSentenceResult::Accepted);
    EXPECT_TRUE(Control->ViewFeature().SentenceMessage().IsVisible());

    // While it runs: edits, closing and the scroll bars are refused.
    AddState(0, 300);
    EXPECT_EQ(Control->Document().Machine->States.size(), 2u);
    Control->ViewFeature().Draw();
    EXPECT_EQ(Control->ViewFeature().SentenceMessage().GetText(), T("anim_remaining_sentence") + ": 1");

    ASSERT_TRUE(Spin([&] { return Finished; }));
    EXPECT_FALSE(RunningAtEnd);
    EXPECT_EQ(ResultAtEnd, TSentenceResult::Accepted);
    EXPECT_FALSE(Control->ViewFeature().SentenceMessage().IsVisible());
    EXPECT_EQ(Control->ViewFeature().OffsetX(), 33);
    EXPECT_EQ(Control->ViewFeature().OffsetY(), 44);
    // The marker's places: A at (-100, 0), then B at (100, 0).
    EXPECT_TRUE(Saw(100, 0));
    EXPECT_TRUE(Saw(-100, 0));
    EXPECT_GT(Draws, 5);
    EXPECT_TRUE(Ui.Asked.size() == 1u && Ui.Asked[0].Kind == TAskKind::Input);
}

TEST_F(AppAnimation, RefusesWhatWouldChangeTheMachineWhileRunning) {
    bool Finished = false;
    Ui.Inputs = {std::string("0000")};
    Control->AnimationFeature().AnimateSentence([&] { Finished = true; });
    ASSERT_TRUE(Control->AnimationFeature().IsRunning());
    struct : TWindowPlacementTarget {
        TWindowPlacement GetPlacement() const override { return {}; }
        void SetMaximized(int, int) override {}
        void SetNormal(int, int, int, int) override {}
    } Window;
    Ui.Asked.clear();
    EXPECT_FALSE(Control->CanCloseApplication(Window));
    EXPECT_FALSE(Control->Files().CloseMachine(true));
    EXPECT_EQ(Control->AnimationFeature().TestSentence(), TSentenceResult::NotTested);
    Control->AnimationFeature().AnimateSentence([] { ADD_FAILURE() << "a second animation"; });
    EXPECT_TRUE(Ui.Asked.empty());
    Control->AnimationFeature().Stop();
    EXPECT_TRUE(Finished);
}

TEST_F(AppAnimation, EscStopsAtOnceAndTheMachineCanGoRightAfter) {
    bool Finished = false;
    Ui.Inputs = {std::string("00000000")};
    Control->AnimationFeature().AnimateSentence([&] { Finished = true; });
    ASSERT_TRUE(Spin([&] { return Saw(100, 0); }));
    EXPECT_FALSE(Finished);
    Control->AnimationFeature().Stop();
    EXPECT_TRUE(Finished);
    EXPECT_FALSE(Control->AnimationFeature().IsRunning());
    EXPECT_FALSE(Control->ViewFeature().SentenceMessage().IsVisible());
    // The step still queued for the machine must not outlive it.
    ASSERT_TRUE(Control->Files().CloseMachine(true));
    const int Before = Draws;
    Spin([&] { return Draws > Before + 3; }, 500);
    Control->AnimationFeature().Stop();  // without an animation: nothing
}

TEST_F(AppAnimation, AForeignSymbolStartsNoAnimation) {
    Ui.Inputs = {std::string("0a")};
    Control->AnimationFeature().AnimateSentence([] { ADD_FAILURE() << "no animation expected"; });
    EXPECT_FALSE(Control->AnimationFeature().IsRunning());
    EXPECT_EQ(Control->AnimationFeature().TestResult(), TSentenceResult::NotTested);
    EXPECT_FALSE(Control->ViewFeature().SentenceMessage().IsVisible());
}

TEST_F(AppAnimation, ShuttingDownDuringAnAnimationDoesNotHang) {
    Ui.Inputs = {std::string("0101")};
    Control->AnimationFeature().AnimateSentence([] {});
    Spin([&] { return Draws > 2; }, 2000);
    Control.reset();  // the fixture's check: this returns
}

}  // namespace
