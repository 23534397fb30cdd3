// The Equivalent states panel: the classes of states with the same future
// (coloured on the drawing) and the two-state question asked in place: pick
// two states in its boxes, or click them one after the other on the
// drawing, and the panel says at once whether they are equivalent or which
// shortest sentence tells them apart.
#pragma once

#include <string>

#include <QDockWidget>

#include "app/feature.h"

class QComboBox;
class QLabel;
class QMainWindow;
class TToolsFeature;

class TEquivalenceDock final : public QDockWidget {
public:
    TEquivalenceDock(TFeatureContext Context, TToolsFeature& Tools, QWidget* Parent);

    // Shows the classes found and the panel, and asks about the two boxes.
    void ShowClasses(const std::string& Classes);
    // The machine changed: its classes again (when shown).
    void MachineChanged();
    // Two states chosen on the drawing, one after the other, fill the boxes.
    void FollowSelection(int Previous, int Current);
    void ApplyTexts();
    // The window's controller goes before the panel does.
    void Detach();

    QLabel *ClassesLabel = nullptr, *HowLabel = nullptr, *AnswerLabel = nullptr;
    QComboBox *FirstBox = nullptr, *SecondBox = nullptr;

private:
    void FillStates();
    void Answer();
    std::string Text(const std::string& Key) const;

    TFeatureContext Context;
    TToolsFeature* Tools;
    std::string Classes;
};
