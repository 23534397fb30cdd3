// The open machine as a document: the machine, its history of edits, the
// file it was read from or saved to, and the point of the history where it
// was last saved. Whoever changes one of these is told through OnChanged;
// the features reach the machine and its history only through here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QUndoCommand;
class QUndoStack;
class TMachine;

// A feature that follows the machine in place: told when one was read from
// a file, when the open one was closed (also by New), and before each
// drawing of it (to hand the drawing its marks). A machine read from a file
// over an open one is told as loaded alone.
class TDocumentListener {
public:
    virtual ~TDocumentListener() = default;
    virtual void MachineLoaded(const std::string& FileName) { (void)FileName; }
    virtual void MachineClosed() {}
    virtual void BeforeDraw() {}
};

class TDocument {
public:
    TDocument();
    ~TDocument();
    TDocument(const TDocument&) = delete;
    TDocument& operator=(const TDocument&) = delete;

    // The machine on screen (none before New or Open) and its file's name
    // (empty for a machine never saved).
    std::unique_ptr<TMachine> Machine;
    std::string FileName;

    // Told whenever the history moves or its saved point changes.
    void SetOnChanged(std::function<void()> Handler) { OnChanged = std::move(Handler); }
    // A clean history for the machine now in place (New, Open, a conversion
    // that replaces the machine).
    void ResetHistory();
    // One edit of the machine, done as it is pushed; a machine put in place
    // without a fresh history first gets one.
    void Push(QUndoCommand* Command);
    // The step Undo or Redo would take, null when there is none.
    const QUndoCommand* NextStep(bool Back) const;
    void Step(bool Back);
    // Translation keys naming the next steps; empty when there are none.
    std::string UndoKey() const;
    std::string RedoKey() const;
    // The machine now is the one saved or read last.
    void MarkSaved();
    // No save holds the machine in place (one from a recovery copy), even
    // where its history started.
    void MarkUnsaved();
    // The machine came back from a recovery copy: marked unsaved, and known
    // as such until a fresh history comes, so that an untitled restored
    // machine shows the unsaved mark too.
    void MarkRecovered();
    bool IsRecovered() const { return Recovered; }
    // Tells of a change made beside the history (a machine put in place).
    void TellChanged() {
        ++RevisionValue;
        if (OnChanged) OnChanged();
    }
    // Counts the changes of the machine itself: each step of the history,
    // a fresh history, a machine put in place. Saving leaves it, so whoever
    // keeps a result about the machine can tell a save from an edit.
    std::uint64_t Revision() const { return RevisionValue; }
    // The machine differs from the last save or load.
    bool IsModified() const;

    // Listeners are told in the order they were added; each removes itself
    // before it goes.
    void AddListener(TDocumentListener& Listener) { Listeners.push_back(&Listener); }
    void RemoveListener(TDocumentListener& Listener);
    void TellLoaded(const std::string& Name);
    void TellClosed();
    void TellBeforeDraw();

    // The history belongs to the machine in place (false once a machine was
    // put there without a fresh one).
    bool HistoryFitsMachine() const { return HistoryMachine == Machine.get(); }

private:
    // Freed without telling anyone: the stack empties itself on the way
    // out, and the hooks it would call are gone by then.
    struct TQuietDelete {
        void operator()(QUndoStack* Stack) const;
    };
    std::unique_ptr<QUndoStack, TQuietDelete> History;
    const TMachine* HistoryMachine = nullptr;  // the machine the history belongs to
    bool Recovered = false;
    std::uint64_t RevisionValue = 0;
    std::function<void()> OnChanged;
    std::vector<TDocumentListener*> Listeners;
};
