// The animated test of a sentence the caller already has (a row of the Tests
// panel): the same checks and messages as the asked-for test, without the
// question.
#include "app/appcontrol.h"
#include "app/editing_feature.h"
#include "model/machine.h"

namespace {

bool InAlphabet(const std::string& Sentence, const TSymbolSet& Alphabet) {
    for (unsigned char C : Sentence)
        if (!Alphabet.Contains(C)) return false;
    return true;
}

}  // namespace

void TApplicationControl::AnimateGivenSentence(const std::string& Sentence, std::function<void()> OnFinished) {
    if (Anim.Running) return;
    Anim.TestResult = TSentenceResult::NotTested;
    const std::string Caption = "machine_determine_sentence_caption";
    if (!Machine) {
        ShowError(Caption, "machine_determine_sentence_error_no_machine");
        return;
    }
    if (!Machine->IsComplete()) {
        ShowError(Caption, "machine_determine_sentence_error_incomplete");
        return;
    }
    for (unsigned char C : Sentence)
        if (!Machine->Alphabet.Contains(C)) {
            ShowError(Caption, "machine_determine_sentence_error_invalid_chars");
            return;
        }
    RunGivenSentence(Sentence, std::move(OnFinished));
}

bool TApplicationControl::RunGivenSentence(const std::string& Sentence, std::function<void()> OnFinished) {
    if (!Editable() || !Machine->IsComplete() || !InAlphabet(Sentence, Machine->Alphabet)) return false;
    Anim.Sentence = Sentence;
    // A test clears the selected state, and with it the first click of a new
    // transition.
    Edits->EndNewTransition();
    Anim.TestResult = Machine->TestSentence(Sentence) ? TSentenceResult::Accepted : TSentenceResult::Rejected;
    StartAnimationRun(std::move(OnFinished));
    return true;
}
