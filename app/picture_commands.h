// The export feature: the machine's picture exported to a file in the format
// the export dialog names, or put on the clipboard. It remembers the last
// choices of the dialog; the pictures themselves are interop's.
#pragma once

#include <functional>
#include <string>

#include "app/feature.h"
#include "app/user_interface.h"

class TGraphicLibrary;
struct TPictureOptions;

class TPictureExport {
public:
    // Library: the graphic library once loaded (null before). Looks: the
    // labels, look and state numbers as the screen shows them. Write: puts
    // the bytes in the named file, reporting a failure under CaptionKey.
    using TWrite = std::function<bool(const std::string& Name, const std::string& Bytes, const std::string& CaptionKey)>;
    TPictureExport(TFeatureContext Context, std::function<const TGraphicLibrary*()> Library,
                   std::function<void(TPictureOptions&)> Looks, TWrite Write);

    bool ExportPicture();
    bool CopyPictureToClipboard();

private:
    bool Usable() const;
    bool Draw(const TPictureOptions& Options, std::string& Bytes);
    TFeatureContext Context;
    std::function<const TGraphicLibrary*()> Library;
    std::function<void(TPictureOptions&)> Looks;
    TWrite Write;
    // The export dialog starts with the last choices.
    TExportFormat Format = TExportFormat::Png2;
    bool Transparent = false;
};
