// What every feature reaches: the document it works on, the seam through
// which it asks the user, the texts of the chosen language, and whether an
// animated run holds the machine. Features keep their own state privately
// and reach everything else through this.
#pragma once

#include <functional>
#include <string>

class TDocument;
class TUserInterface;

struct TFeatureContext {
    TDocument& Document;
    TUserInterface& UserInterface;
    std::function<std::string(const std::string& Key)> Text;
    std::function<bool()> Busy;
};
