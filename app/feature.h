// What every feature reaches: the document it works on, the seam through
// which it asks the user, the texts of the chosen language, and whether an
// animated run holds the machine. Features keep their own state privately
// and reach everything else through this. The boxes every feature shows are
// asked by translation keys here.
#pragma once

#include <functional>
#include <string>

class TDocument;
class TUserInterface;
enum class TModalResult;

struct TFeatureContext {
    TDocument& Document;
    TUserInterface& UserInterface;
    std::function<std::string(const std::string& Key)> Text;
    std::function<bool()> Busy;

    // A machine is open and no animated run holds it.
    bool Editable() const;
    void ShowError(const std::string& CaptionKey, const std::string& TextKey) const;
    // Yes or No; DefaultButton as the seam takes it (None: the seam's own).
    TModalResult AskYesNo(const std::string& CaptionKey, const std::string& TextKey,
                          TModalResult DefaultButton) const;
    TModalResult AskYesNo(const std::string& CaptionKey, const std::string& TextKey) const;
};
