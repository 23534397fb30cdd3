// The Transitions panel: every transition as a table row (from, to, symbols
// or else), sortable, its symbols edited in place with the symbol dialog's
// checks; a line of three boxes adds one; deleting a row deletes the
// transition. A second tab lists the states. The selection follows the
// drawing's and the drawing follows the panel's. Every change goes through
// the editing feature.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDockWidget>

#include "app/canvas_features.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TTransitionsPanel final : public QDockWidget {
public:
    enum TTransitionColumn { ColSource, ColTarget, ColSymbols };
    enum TStateColumn { ColState, ColKind, ColFirst, ColPosition };

    TTransitionsPanel(TCanvasFeatures Features, QWidget* Parent);

    // The window's controller goes before the panel does: from here on the
    // panel does nothing.
    void Detach();
    void ApplyTexts();
    // Rebuilds the tables when the machine changed and shows its selection.
    void FollowMachine();
    // Adds the transition typed in the three boxes.
    void AddTyped();
    // Deletes the current row's transition at once, as the drawing does.
    void DeleteCurrent();

    // Called after the panel changed the machine or its selection.
    std::function<void()> OnEdited;

    QTabWidget* Tabs;
    QTableWidget* Transitions;
    QTableWidget* States;
    QLineEdit *NewSource, *NewTarget, *NewSymbols;
    QPushButton *AddButton, *DeleteButton;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void Rebuild();
    void ShowPositions();
    void ShowSelection();
    void SymbolsEdited(int Row, int Column);
    void TransitionPicked();
    void StatePicked();
    // The state a typed name ("q3" or "3") stands for; -1 after a message.
    int TypedState(const QLineEdit* Box);
    std::string Text(const std::string& Key) const;

    std::optional<TCanvasFeatures> Features;  // none once detached
    std::uint64_t ShownNames = 0, ShownPlaces = 0;
    bool Built = false;
    // Set while the panel fills or selects rows itself.
    bool Updating = false;
};
