// The student's side of an assignment: the task opened from its file, checks
// of the drawn machine against it, and the feedback in the current
// language. No widgets here; the Assignment panel shows what this holds.
//
// A check of a small machine is graded at once; a larger one on a worker
// thread, its result handed back through Post on the window's thread. Every
// change of the machine drops the result, and a result that arrives for a
// machine changed since its check began is thrown away, so what is shown is
// always about the machine on screen.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "model/task_file.h"
#include "model/task_grading.h"

class TMachine;

class TAssignment {
public:
    using TText = std::function<std::string(const std::string& Key)>;

    explicit TAssignment(TText Text);
    ~TAssignment();

    // Runs a function on the window's thread later (a queued call); without
    // it, checks run at once on the caller's thread.
    std::function<void(std::function<void()>)> Post;
    // A result arrived, or the one shown was dropped.
    std::function<void()> OnChanged;

    // False with the problem's text when the file is no task.
    bool Open(const std::string& FileName, std::string& Problem);
    // Reading a task apart from taking it, so a worker may read (the file,
    // its expression's machine, the grader's tables) while the window goes
    // on; Take puts what was read in place, on the window's thread.
    struct TRead {
        std::shared_ptr<const TTaskGrader> Grader;
        TTaskProblem Problem;  // when there is no grader
    };
    static TRead Read(const std::string& FileName);
    void Take(std::shared_ptr<const TTaskGrader> Read);
    // Why a file is no task, in the current language.
    std::string ProblemText(const TTaskProblem& Problem) const;
    bool IsOpen() const { return Grader != nullptr; }
    const TTask& Task() const { return Grader->Task(); }
    void Close();

    // Checks the machine as it is now.
    void Check(const TMachine& Machine);
    // The machine changed: the result shown no longer holds.
    void MachineChanged();
    bool IsChecking() const { return Checking; }
    const std::optional<TTaskGrade>& Result() const { return Grade; }

    // The hint goes in two steps: first the place, then the edit.
    int HintStep() const { return ShownHint; }
    void RevealHint();

    // Texts for the panel in the current language.
    std::string HeaderText() const;      // alphabet and state limit
    std::string VerdictText() const;     // verdict and score, or empty
    std::string SentenceText() const;    // the counterexample and who accepts it, or empty
    std::string WrongText() const;       // the wrong share, or empty
    std::string HintText() const;        // the hint as far as revealed, or empty
    bool CanShowSentence() const;
    bool CanHint() const;

    // Machines of at most this many states times symbols are checked at once.
    static constexpr std::int64_t QuickCells = 4000;

private:
    void Deliver(std::uint64_t Ticket, TTaskGrade Result);
    void Work();
    std::string Replace(const std::string& Key, std::initializer_list<std::pair<const char*, std::string>> Fields) const;

    TText Text;
    std::shared_ptr<const TTaskGrader> Grader;  // shared with a check under way
    std::optional<TTaskGrade> Grade;
    bool Checking = false;
    int ShownHint = 0;
    std::uint64_t Ticket = 0;  // of the latest check or change, on the window's thread

    // The worker: the latest request waits; older ones are replaced.
    struct TRequest {
        std::uint64_t Ticket;
        std::string Bytes;
        std::shared_ptr<const TTaskGrader> Grader;
    };
    std::mutex Mutex;
    std::condition_variable Wake;
    std::optional<TRequest> Pending;
    bool Quit = false;
    std::thread Worker;
};
