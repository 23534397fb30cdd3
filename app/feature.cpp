/*
 * Turns translation keys into texts for the shared message boxes, and tells whether the open
 * machine may be changed.
 */
#include "app/feature.h"

#include "app/document.h"
#include "app/user_interface.h"

bool TFeatureContext::Editable() const {
    // Busy is asked only when a machine is open. The answer holds for this moment alone, so ask
    // again before each change.
    return Document.Machine && !Busy();
}

void TFeatureContext::ShowError(const std::string& CaptionKey, const std::string& TextKey) const {
    UserInterface.ShowMessage(Text(CaptionKey), Text(TextKey), TMessageType::Error, mbOK, TModalResult::OK);
}

TModalResult TFeatureContext::AskYesNo(const std::string& CaptionKey, const std::string& TextKey,
                                       TModalResult DefaultButton) const {
    return UserInterface.ShowMessage(Text(CaptionKey), Text(TextKey), TMessageType::Confirmation, mbYes | mbNo,
                                     DefaultButton);
}

TModalResult TFeatureContext::AskYesNo(const std::string& CaptionKey, const std::string& TextKey) const {
    return AskYesNo(CaptionKey, TextKey, TModalResult::None);
}
