// Steering the animated test (speed, pause, single steps) on a renderer
// whose clock the test moves, the run's trace, and the sentence feedback:
// the foreign symbol named, the last sentence offered again, recent files.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/file_feature.h"
#include "app/editing_feature.h"
#include "app/recent_files.h"
#include "app/settings.h"
#include "app_test_support.h"
#include "model/run_trace.h"
#include "render/graphic_library.h"
#include "render/renderer.h"

namespace {

// Fixture that runs the marker's animation on simulated time. Start hands the marker the renderer
// Clocked, and the marker queues its jobs there. Advance takes those jobs out and executes them on
// the test's own thread, moving Now, which the renderer's clock reads. Finished and Redraws count
// what the jobs reported, so a test can wait any number of simulated milliseconds and then compare
// exact states and counts.
class AnimationSteering : public TControlFixture {
protected:
    void SetUp() override {
        TControlFixture::SetUp();
        BuildEndsInOne();
        M = Control->Document().Machine.get();
        A = &Control->AnimationFeature().Marker();
    }
    void TearDown() override {
        // A is still null when SetUp ended before setting it. The queued jobs go first, while the
        // control that owns the marker still exists.
        if (A) Clocked.RemoveJobs(A);
        TControlFixture::TearDown();
    }

    // The callback raises Finished once per completed run. The counter is not reset here, so a
    // test that starts several runs has to zero it itself.
    void Start(const std::string& Sentence) {
        A->Start(*M, Control->Graphics(), Sentence, [this] { ++Finished; }, {}, &Clocked);
    }
    // Moves the clock on by Ms and runs every job of the chain that falls
    // due on the way, as the render thread would. The chain keeps exactly one
    // job queued, paused or not.
    void Advance(std::int64_t Ms) {
        // Example: with Now at 1000, Advance(700) gives an End of 1700. A job due at 1010 runs,
        // and a follow-up due at 1710 goes back in the queue for the next call.
        const std::int64_t End = Now + Ms;
        while (std::unique_ptr<TPriorityQueueItem> Job = Clocked.TakeJobs(A)) {
            EXPECT_EQ(Job->Next, nullptr) << "more than one job queued";
            // TakeJobs has already removed the job, so one that is not due yet must be put back
            // with its due time unchanged. Otherwise the chain would break off and the animation
            // would never go on.
            if (Job->Due.Ms > End) {
                Clocked.AddJob(A, std::move(Job->Job), Job->Due);
                break;
            }
            // The clock moves before the job executes, so the job and whatever it queues next see
            // the due time and not the time Advance was called. The maximum keeps an overdue job
            // from turning the clock back.
            Now = std::max(Now, Job->Due.Ms);
            if (Job->Execute()) ++Redraws;
        }
        // The clock ends on End even if the last job was due earlier or none was queued, so
        // consecutive calls add up exactly.
        Now = End;
    }
    // The state the marker is on, or -1 on a transition.
    int MarkerState() const {
        const TState* State = A->Current().State();
        return State ? M->IndexOfState(State) : -1;
    }

    std::int64_t Now = 1000;
    TRenderer Clocked{[] {}, [this] { return TTimeStamp{Now}; }};  // never started: the test runs the jobs
    TMachine* M = nullptr;
    TAnimation* A = nullptr;
    int Finished = 0;
    // Counts the jobs whose Execute returned true, which the pause test takes as requests to
    // redraw.
    int Redraws = 0;
};

TEST_F(AnimationSteering, EverySpeedStretchesTheSameStepsByItsDelay) {
    std::vector<std::int64_t> StepsAtSpeed;
    for (TAnimationSpeed Speed : {TAnimationSpeed::Slow, TAnimationSpeed::Normal, TAnimationSpeed::Fast}) {
        Control->AnimationFeature().SetSpeed(Speed);
        // Without this reset the count left by the previous speed would end the waiting loop
        // before the new run had moved.
        Finished = 0;
        // The loop below advances one millisecond at a time because Advance leaves Now at its
        // target. A larger stride would overshoot the finishing job, and the remainder check would
        // fail.
        const std::int64_t Begin = Now;
        Start("0110");
        while (!Finished) Advance(1);
        // 10 ms to the first state phase, then whole steps of the delay.
        const std::int64_t Steps = Now - Begin - 10;
        const int Delay = StepDelayFor(Speed);
        EXPECT_EQ(Steps % Delay, 0) << Delay;
        // Steps holds elapsed milliseconds, so dividing by the delay gives the number of steps,
        // which has to be equal for all three speeds.
        StepsAtSpeed.push_back(Steps / Delay);
    }
    EXPECT_EQ(StepsAtSpeed[0], StepsAtSpeed[1]);
    EXPECT_EQ(StepsAtSpeed[1], StepsAtSpeed[2]);
    EXPECT_GT(StepDelayFor(TAnimationSpeed::Slow), StepDelayFor(TAnimationSpeed::Normal));
    EXPECT_GT(StepDelayFor(TAnimationSpeed::Normal), StepDelayFor(TAnimationSpeed::Fast));
}

TEST_F(AnimationSteering, APauseHoldsTheMarkerWithoutRedrawsUntilResumed) {
    Start("0101");
    Advance(700);
    ASSERT_EQ(Finished, 0);
    Control->AnimationFeature().SetPaused(true);
    // Takes in state, transition, symbol position and both phase counters, so even a movement
    // within one state or along one transition would show up as a difference.
    const auto Position = [this] {
        return std::tuple(MarkerState(), A->Current().Transition(), A->SentencePosition(),
                          A->StateTicks(), A->TransitionStep());
    };
    const auto Held = Position();
    const int RedrawsHeld = Redraws;
    // The queued job keeps coming due during this simulated minute. The checks below therefore
    // prove that the jobs run while paused change nothing and ask for no redraw.
    Advance(60000);
    EXPECT_EQ(Position(), Held);
    EXPECT_EQ(Redraws, RedrawsHeld);
    EXPECT_EQ(Finished, 0);

    Control->AnimationFeature().SetPaused(false);
    Advance(60000);
    EXPECT_EQ(Finished, 1);
    EXPECT_EQ(MarkerState(), 1);  // "0101" ends in B
}

// Started paused, each step reads one symbol and rests on the state the
// trace names; one more step after the last symbol ends the run.
TEST_F(AnimationSteering, StepsWhilePausedFollowTheTraceOneSymbolAtATime) {
    // The empty sentence has no steps to loop over, so it checks that a single step from the first
    // state is enough to end the run.
    for (const std::string Sentence : {"", "1", "0110", "1001", "111"}) {
        SCOPED_TRACE(Sentence);
        Finished = 0;
        // Set before Start, so the check that the marker rests on state 0 after ten seconds also
        // shows that starting a run keeps the pause.
        A->SetPaused(true);
        Start(Sentence);
        Advance(10000);
        EXPECT_EQ(MarkerState(), 0);
        const TRunTrace Trace = TraceRun(*M, Sentence);
        ASSERT_EQ(Trace.Steps.size(), Sentence.size());
        // For "0110" the trace gives the states 0, 1, 1, 0, and after each step the marker has to
        // rest on the next of them.
        for (std::size_t I = 0; I < Trace.Steps.size(); ++I) {
            A->SetStepping(true);
            Advance(10000);
            EXPECT_EQ(Finished, 0);
            // The request covers one step only: the marker clears it on reaching the next state,
            // so it has to be set again for each symbol.
            EXPECT_FALSE(A->IsStepping());
            EXPECT_EQ(MarkerState(), static_cast<int>(Trace.Steps[I].To)) << "step " << I;
            EXPECT_EQ(A->SentencePosition(), I + 1);
        }
        A->SetStepping(true);
        Advance(10000);
        EXPECT_EQ(Finished, 1);
        EXPECT_EQ(MarkerState(), static_cast<int>(Trace.Final));
    }
}

TEST_F(AnimationSteering, TheControllerStartsARunWithItsSpeedAndPauseAndStepsIt) {
    Control->AnimationFeature().SetSpeed(TAnimationSpeed::Slow);
    Control->AnimationFeature().SetPaused(true);
    EXPECT_FALSE(Control->AnimationFeature().Step());  // nothing runs
    bool Done = false;
    // The scripted answer to the box in which AnimateSentence asks for its sentence.
    Ui.Inputs = {std::string("01")};
    Control->AnimationFeature().AnimateSentence([&] { Done = true; });
    ASSERT_TRUE(Control->AnimationFeature().IsRunning());
    EXPECT_EQ(A->StepDelay(), StepDelayFor(TAnimationSpeed::Slow));
    EXPECT_TRUE(A->IsPaused());
    EXPECT_TRUE(Control->AnimationFeature().Step());
    EXPECT_TRUE(A->IsStepping());
    Control->AnimationFeature().SetPaused(false);  // resuming ends the step too
    EXPECT_FALSE(A->IsStepping());
    Control->AnimationFeature().Stop();
    // Stopping a run early still calls the completion callback.
    EXPECT_TRUE(Done);
    // Stopped before the marker left the first state: no step in the trace.
    const auto Text = [this](const std::string& Key) { return T(Key); };
    const std::string Stopped = ReplacePlaceholder(T("anim_trace_stopped"), "#count#", "0");
    // The last two arguments are the line limit and the number of steps taken before the stop.
    // Zero steps leaves the sentence, the stop notice and the verdict.
    EXPECT_EQ(Control->AnimationFeature().TraceText(), RunTraceText(TraceRun(*M, "01"), "01", Text, 5000, 0));
    EXPECT_NE(Control->AnimationFeature().TraceText().find(Stopped), std::string::npos);
    EXPECT_EQ(Control->AnimationFeature().TraceText().find("-->"), std::string::npos);

    // Speed and the verdict bar are remembered; the pause is not.
    Control->AnimationFeature().SetVerdictBar(true);
    // Built while the first control is still alive, so the settings must have been stored when
    // they were changed and not at shutdown.
    TApplicationControl Again(&Surface, RuntimePath(), &Ui);
    EXPECT_EQ(Again.AnimationFeature().Feedback().Speed, TAnimationSpeed::Slow);
    EXPECT_TRUE(Again.AnimationFeature().Feedback().VerdictBar);
    EXPECT_FALSE(Again.AnimationFeature().Feedback().Paused);
}

// ---------------------------------------------------------------- trace

class RunTraceTest : public TControlFixture {
protected:
    void SetUp() override {
        TControlFixture::SetUp();
        BuildEndsInOne();
    }
    // Builds expected lines from the same translated texts the program uses, so the tests don't
    // depend on their wording.
    std::string Line(const std::string& Key, const std::string& Placeholder, const std::string& Value) const {
        return ReplacePlaceholder(T(Key), Placeholder, Value);
    }
};

TEST_F(RunTraceTest, StepsAndVerdictAgreeWithTheSentenceTest) {
    struct {
        const char* Sentence;
        std::vector<std::size_t> States;  // visited, the first state included
        bool Accepted;
    } const Cases[] = {
        {"", {0}, false},           {"1", {0, 1}, true},          {"0", {0, 0}, false},
        {"10", {0, 1, 0}, false},   {"0011", {0, 0, 0, 1, 1}, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Sentence);
        const std::string Sentence = Case.Sentence;
        const TRunTrace Trace = TraceRun(*Control->Document().Machine, Sentence);
        // Rebuilds the visited states from the steps. Each From must equal the state reached
        // before it, so a gap in the chain is caught as well as a wrong target.
        std::vector<std::size_t> States = {0};
        for (std::size_t I = 0; I < Trace.Steps.size(); ++I) {
            EXPECT_EQ(Trace.Steps[I].From, States.back());
            EXPECT_EQ(Trace.Steps[I].Symbol, static_cast<unsigned char>(Sentence[I]));
            States.push_back(Trace.Steps[I].To);
        }
        EXPECT_EQ(States, Case.States);
        EXPECT_EQ(Trace.Final, Case.States.back());
        // No state of this machine ends the run early, so every symbol is read.
        EXPECT_EQ(Trace.Read, Sentence.size());
        EXPECT_EQ(Trace.Accepted, Case.Accepted);
        EXPECT_EQ(Trace.Accepted, Control->Document().Machine->TestSentence(Sentence));
    }
    // Long sentences go through the compiled table in the sentence test.
    std::mt19937 Random(7);
    // Lengths run from 600 to 619, and the fixed seed yields the same sentences on every run, so a
    // failure can be repeated.
    for (int Round = 0; Round < 20; ++Round) {
        std::string Sentence(600 + Round, '0');
        for (char& C : Sentence) C = static_cast<char>('0' + Random() % 2);
        EXPECT_EQ(TraceRun(*Control->Document().Machine, Sentence).Accepted, Control->Document().Machine->TestSentence(Sentence));
    }
}

TEST_F(RunTraceTest, AnEndStateStopsTheRunAndTheTextNamesWhatWasLeft) {
    // Selects the state whose kind the next line changes. With state 1 ending the run, "0110"
    // stops after "01" and leaves "10" unread.
    Press(100, 0);
    Control->Editing().SetSelectedStateKind(skAcceptAndEnd);
    const TRunTrace Trace = TraceRun(*Control->Document().Machine, "0110");
    EXPECT_EQ(Trace.Read, 2u);
    EXPECT_EQ(Trace.Final, 1u);
    EXPECT_TRUE(Trace.Accepted);
    const auto Text = [this](const std::string& Key) { return T(Key); };
    EXPECT_EQ(RunTraceText(Trace, "0110", Text),
              Line("anim_trace_sentence", "#sentence#", "0110") + "\nq0 --0--> q0\nq0 --1--> q1\n" +
                  Line("anim_trace_unread", "#rest#", "10") + "\n" +
                  Line("anim_trace_accepted", "#state#", "q1"));
    // A long run is cut after MaxLines lines, saying how many are left out.
    const TRunTrace Long = TraceRun(*Control->Document().Machine, std::string(10, '0') + "1");
    const std::string Cut = RunTraceText(Long, std::string(10, '0') + "1", Text, 4);
    // Ten zeros and a one make eleven steps; four are shown, so seven are reported as left out.
    EXPECT_NE(Cut.find("q0 --0--> q0\n" + Line("anim_trace_more", "#count#", "7") + "\n"), std::string::npos);
    // A trace that kept only those steps reads the same.
    const TRunTrace Kept = TraceRun(*Control->Document().Machine, std::string(10, '0') + "1", 4);
    EXPECT_EQ(Kept.Steps.size(), 4u);
    EXPECT_EQ(RunTraceText(Kept, std::string(10, '0') + "1", Text, 4), Cut);
    // No line limit is passed here, so the seven missing steps have to be worked out from the
    // trace itself, which kept four steps but read eleven symbols.
    EXPECT_EQ(RunTraceText(Kept, std::string(10, '0') + "1", Text), Cut);
    // Stopped after two symbols: those two, where it stopped, and the verdict.
    EXPECT_EQ(RunTraceText(Trace, "0110", Text, 5000, 1),
              Line("anim_trace_sentence", "#sentence#", "0110") + "\nq0 --0--> q0\n" +
                  Line("anim_trace_stopped", "#count#", "1") + "\n" + Line("anim_trace_accepted", "#state#", "q1"));
    EXPECT_EQ(RunTraceText(TraceRun(*Control->Document().Machine, ""), "", Text),
              Line("anim_trace_sentence", "#sentence#", T("anim_trace_empty")) + "\n" +
                  Line("anim_trace_refused", "#state#", "q0"));
}

// ---------------------------------------------------------------- feedback

TEST(ForeignSymbol, NamesTheFirstOneAsTypedAndItsCharacterPosition) {
    // Positions start at 1 and count characters, not bytes: in "01é0" the é is at 3. Some literals
    // are split after a hex escape because a following digit would otherwise be read as part of
    // it.
    const struct {
        const char* Sentence;
        bool Found;
        const char* Symbol;
        std::size_t Position;
    } Cases[] = {
        {"0101", false, "", 0},
        {"0a1b", true, "a", 2},
        {"01\xC3\xA9" "0", true, "\xC3\xA9", 3},           // é, two bytes, one character
        {"\xC3\xA9\xC3\xA9x", true, "\xC3\xA9", 1},
        {"0\xFF" "1", true, "\\xFF", 2},                   // not UTF-8
        {"00 ", true, " ", 3},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Sentence);
        std::string Symbol;
        std::size_t Position = 0;
        EXPECT_EQ(FindForeignSymbol(Case.Sentence, TSymbolSet::FromText("01"), Symbol, Position), Case.Found);
        // Symbol and Position are checked only when a foreign symbol was found.
        if (!Case.Found) continue;
        EXPECT_EQ(Symbol, Case.Symbol);
        EXPECT_EQ(Position, Case.Position);
    }
}

class SentenceFeedback : public TControlFixture {
protected:
    void SetUp() override {
        TControlFixture::SetUp();
        BuildEndsInOne();
    }
};

TEST_F(SentenceFeedback, TheBoxOffersTheLastSentenceAndTheErrorNamesTheForeignSymbol) {
    // Three inputs lead to four entries in Asked, because the refused "01x1" adds an error message
    // between the second and the third box.
    Ui.Inputs = {std::string("0110"), std::string("01x1"), std::string("01")};
    EXPECT_EQ(Control->AnimationFeature().TestSentence(), TSentenceResult::Rejected);
    EXPECT_EQ(Control->AnimationFeature().TestSentence(), TSentenceResult::NotTested);
    EXPECT_EQ(Control->AnimationFeature().TestSentence(), TSentenceResult::Accepted);
    ASSERT_EQ(Ui.Asked.size(), 4u);
    EXPECT_EQ(Ui.Asked[0].Initial, "");
    EXPECT_EQ(Ui.Asked[1].Initial, "0110");
    EXPECT_EQ(Ui.Asked[2].Kind, TAskKind::Message);
    EXPECT_EQ(Ui.Asked[2].Type, TMessageType::Error);
    std::string Detail = ReplacePlaceholder(T("feedback_foreign_symbol"), "#symbol#", "x");
    Detail = ReplacePlaceholder(Detail, "#position#", "3");
    EXPECT_EQ(Ui.Asked[2].Text, T("machine_determine_sentence_error_invalid_chars") + "\r" + Detail);
    EXPECT_EQ(Ui.Asked[3].Initial, "01x1");  // a refused sentence is offered for mending

    // Remembered for the next start as well.
    TApplicationControl Again(&Surface, RuntimePath(), &Ui);
    // "01" was entered last and has replaced the refused "01x1".
    EXPECT_EQ(Again.AnimationFeature().Feedback().LastSentence, "01");
}

class RecentFiles : public TControlFixture {
protected:
    void SetUp() override {
        TControlFixture::SetUp();
        ASSERT_TRUE(Files.isValid());
        ASSERT_TRUE(Control->Files().NewMachine(TSymbolSet::FromText("01")));
        AddState(0, 0);
    }
    std::string Name(int I) const { return Files.path().toStdString() + "/m" + std::to_string(I) + ".mch"; }
    // A failed assertion here leaves only this helper, not the test that called it.
    void SaveAs(const std::string& FileName) {
        Ui.Files = {FileName};
        ASSERT_TRUE(Control->Files().SaveMachineAs(Dialog));
    }
    // A fresh directory for each test, deleted with its files when the fixture is destroyed.
    QTemporaryDir Files;
    TFileDialog Dialog;
};

TEST_F(RecentFiles, KeepTheLastEightNewestFirstWithoutRepeats) {
    // Ten saves, m0 to m9, overfill the list by two, so m0 and m1 drop out and m9 to m2 remain.
    for (int I = 0; I < 10; ++I) SaveAs(Name(I));
    std::vector<std::string> Expected;
    for (int I = 9; I >= 2; --I) Expected.push_back(Name(I));
    EXPECT_EQ(Control->Files().RecentFiles().List(), Expected);

    // Opening one again moves it to the front.
    Ui.Answers = {TModalResult::No};  // the open machine is not saved
    ASSERT_TRUE(Control->Files().OpenRecentFile(Name(5)));
    EXPECT_EQ(Control->Document().FileName, Name(5));
    // Taken out before it is put in front, so the expected order is 5, 9, 8, 7, 6, 4, 3, 2: still
    // eight entries, none twice.
    Expected.erase(std::find(Expected.begin(), Expected.end(), Name(5)));
    Expected.insert(Expected.begin(), Name(5));
    EXPECT_EQ(Control->Files().RecentFiles().List(), Expected);
    // And the list outlives the program.
    TApplicationControl Again(&Surface, RuntimePath(), &Ui);
    EXPECT_EQ(Again.Files().RecentFiles().List(), Expected);
}

TEST_F(RecentFiles, AFileThatIsGoneIsReportedAndDroppedAndTheOpenMachineStays) {
    SaveAs(Name(1));
    // Makes m2 the open machine, so deleting m1 affects only an entry in the list.
    SaveAs(Name(2));
    ASSERT_TRUE(std::filesystem::remove(Name(1)));
    // Forgets anything asked during the saves, so the count below covers only the failed opening.
    Ui.Asked.clear();
    EXPECT_FALSE(Control->Files().OpenRecentFile(Name(1)));
    ASSERT_EQ(Ui.Asked.size(), 1u);  // no question about the open machine first
    EXPECT_EQ(Ui.Asked[0].Type, TMessageType::Error);
    EXPECT_EQ(Ui.Asked[0].Text, ReplacePlaceholder(T("recent_missing"), "#file#", Name(1)));
    EXPECT_EQ(Control->Files().RecentFiles().List(), std::vector<std::string>{Name(2)});
    EXPECT_TRUE(Control->HasMachine());
    EXPECT_EQ(Control->Document().FileName, Name(2));
}

}  // namespace
