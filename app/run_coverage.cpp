/*
 * Keeps one test run's coverage and lends it to the view for drawing. Take stores the marks with
 * the machine's address and fingerprint, and Has compares both with the open machine. Prepare
 * relies on that check before each hand-over to the view, and Release withdraws the pointers.
 */
#include "app/run_coverage.h"

#include "app/document.h"
#include "app/machine_shape.h"
#include "app/view_feature.h"
#include "model/machine.h"

TRunCoverage::TRunCoverage(const TDocument& Document, TViewFeature& View, std::function<void()> Changed)
    : Document(Document), View(View), Changed(std::move(Changed)) {}

void TRunCoverage::Take(const TMachine& Of, std::uint64_t OfShape, std::vector<std::uint8_t> Transitions,
                        std::vector<std::uint8_t> States) {
    Machine = &Of;
    Shape = OfShape;
    Taken = std::move(Transitions);
    Visited = std::move(States);
    Valid = true;
}

bool TRunCoverage::Has() const {
    const TMachine* Now = Document.Machine.get();
    // The stored address is only compared, never followed, so it may outlive its machine.
    if (!Valid || !Now || Now != Machine) return false;
    TMachineGuard Guard(MachineLock());
    // Equal sizes give each transition and state its own mark: 5 transitions need 5 entries.
    return MachineShape(*Now) == Shape && Taken.size() == Now->Transitions.size() &&
           Visited.size() == Now->States.size();
}

void TRunCoverage::SetShown(bool Value) {
    // An unchanged value ends here, so Changed may call back with the same value without looping.
    if (Shown == Value) return;
    Shown = Value;
    View.RequestRedraw();
    if (Changed) Changed();
}

std::vector<std::uint8_t> TRunCoverage::TransitionsTaken() const {
    return Has() ? Taken : std::vector<std::uint8_t>();
}

std::vector<std::uint8_t> TRunCoverage::StatesVisited() const {
    return Has() ? Visited : std::vector<std::uint8_t>();
}

void TRunCoverage::Prepare() {
    if (!Document.Machine) return;
    bool Show = false;
    // The fingerprint is only taken for a coverage to be drawn; the panel
    // checks its own when it shows the toggle.
    if (Valid && Shown) {
        if (Has()) {
            Show = true;
        } else {
            // The machine changed since the run: its coverage is gone.
            Valid = false;
            // Valid is already false, so later drawings do not report the same loss again.
            if (Changed) Changed();
        }
    }
    View.SetCoverage(Show ? &Taken : nullptr, Show ? &Visited : nullptr);
}

void TRunCoverage::Release() {
    View.SetCoverage(nullptr, nullptr);
}
