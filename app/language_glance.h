// The language at a glance: the first sentences the open machine accepts
// and refuses, and the size of its language, worked out on a worker thread
// from a snapshot of the machine's runs, so a large machine never stalls the
// window nor holds the machine lock while the words are found.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/feature.h"
#include "model/language_words.h"

class TRunTable;

// The first sentences accepted and refused, and the size of the accepted
// language.
struct TLanguageGlance {
    std::vector<std::string> Accepted;
    std::vector<std::string> Refused;
    TLanguageSize Size;
};

class TLanguageGlanceFeature {
public:
    explicit TLanguageGlanceFeature(TFeatureContext Context);
    // Waits for a worker still running.
    ~TLanguageGlanceFeature();
    TLanguageGlanceFeature(const TLanguageGlanceFeature&) = delete;
    TLanguageGlanceFeature& operator=(const TLanguageGlanceFeature&) = delete;

    // The glance of a snapshot, and as the box shows it.
    static TLanguageGlance Of(const TRunTable& Table, std::size_t Count = 10);
    std::string TextOf(const TLanguageGlance& Seen) const;
    // Works the glance out aside, with a progress indication, and shows it
    // in an information box. A result for a machine that changed meanwhile
    // is thrown away and worked out again. Without a machine, the
    // no-machine message; one at a time.
    void Show();
    bool IsRunning() const;
    // Stops the worker; from then on nothing is shown or asked.
    void Detach();

private:
    struct TWorker;
    void Done();
    std::string Text(const std::string& Key) const;
    void ShowError(const std::string& TextKey);

    TFeatureContext Context;
    std::unique_ptr<TWorker> Worker;
    bool Detached = false;
};
