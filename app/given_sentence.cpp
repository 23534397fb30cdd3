// The animated test of a sentence the caller already has (a row of the Tests
// panel): the same checks and messages as the asked-for test, without the
// question.
#include "app/appcontrol.h"
#include "model/machine.h"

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
