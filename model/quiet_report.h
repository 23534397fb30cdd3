#pragma once

#include <string>

#include "model/machine.h"

// For readers whose outcome alone decides: what they report is dropped.
class TQuietReport : public TFileReport {
public:
    void ShowError(const std::string&, const std::string&) override {}
};
