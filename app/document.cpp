/*
 * Ties a machine to a Qt undo stack and turns the stack's signals into a revision count and one
 * change hook. HistoryMachine records which machine the steps were made for, and pushing, naming
 * steps and the modified test compare it with the machine in place.
 */
#include "app/document.h"

#include <algorithm>

#include <QUndoStack>

#include "model/machine.h"

void TDocument::TQuietDelete::operator()(QUndoStack* Stack) const {
    // The stack's destructor clears it, which would emit signals into the document's hooks.
    Stack->blockSignals(true);
    delete Stack;
}

TDocument::TDocument() : History(new QUndoStack) {
    const auto Changed = [this] {
        if (OnChanged) OnChanged();
    };
    QObject::connect(History.get(), &QUndoStack::indexChanged, [this] {
        // Raised before the hook, so that the hook reads the new revision. A move of the clean
        // point alone does not raise it.
        ++RevisionValue;
        if (OnChanged) OnChanged();
    });
    QObject::connect(History.get(), &QUndoStack::cleanChanged, Changed);
}

// The history goes first: its steps point into the machine.
TDocument::~TDocument() {
    History.reset();
}

void TDocument::ResetHistory() {
    Recovered = false;
    History->clear();
    HistoryMachine = Machine.get();
    // Clearing an empty stack emits nothing, so the count and the hook are served here as well.
    ++RevisionValue;
    if (OnChanged) OnChanged();
}

void TDocument::Push(QUndoCommand* Command) {
    // A machine put in place without a fresh history must not meet steps
    // made for another one.
    if (!HistoryFitsMachine()) ResetHistory();
    History->push(Command);
}

const QUndoCommand* TDocument::NextStep(bool Back) const {
    if (!HistoryFitsMachine() || !(Back ? History->canUndo() : History->canRedo())) return nullptr;
    // The index counts the steps done: with three steps and one undone it is 2, so undo takes step
    // 1 and redo step 2.
    return History->command(Back ? History->index() - 1 : History->index());
}

void TDocument::Step(bool Back) {
    if (Back) History->undo();
    else History->redo();
}

std::string TDocument::UndoKey() const {
    return NextStep(true) ? History->undoText().toStdString() : std::string();
}

std::string TDocument::RedoKey() const {
    return NextStep(false) ? History->redoText().toStdString() : std::string();
}

void TDocument::MarkSaved() {
    History->setClean();
}

void TDocument::MarkUnsaved() {
    History->resetClean();
}

void TDocument::MarkRecovered() {
    Recovered = true;
    MarkUnsaved();
}

bool TDocument::IsModified() const {
    return Machine && (!HistoryFitsMachine() || !History->isClean());
}

void TDocument::RemoveListener(TDocumentListener& Listener) {
    Listeners.erase(std::remove(Listeners.begin(), Listeners.end(), &Listener), Listeners.end());
}

void TDocument::TellLoaded(const std::string& Name) {
    // A listener must not add or remove listeners while being told, since that would invalidate
    // this loop.
    for (TDocumentListener* Listener : Listeners) Listener->MachineLoaded(Name);
}

void TDocument::TellClosed() {
    for (TDocumentListener* Listener : Listeners) Listener->MachineClosed();
}

void TDocument::TellBeforeDraw() {
    for (TDocumentListener* Listener : Listeners) Listener->BeforeDraw();
}
