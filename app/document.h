// The open machine as a document: the machine, its history of edits, the
// file it was read from or saved to, and the point of the history where it
// was last saved. Whoever changes one of these is told through OnChanged;
// the features reach the machine and its history only through here.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QUndoCommand;
class QUndoStack;
class TMachine;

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
        if (OnChanged) OnChanged();
    }
    // The machine differs from the last save or load.
    bool IsModified() const;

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
    std::function<void()> OnChanged;
};
