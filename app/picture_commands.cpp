// The machine's picture: exported to a file in the format the export dialog
// names, or put on the clipboard. The pictures themselves are interop's.
#include <filesystem>
#include <system_error>

#include "app/appcontrol.h"
#include "interop/picture_export.h"
#include "interop/tikz_writer.h"
#include "model/machine.h"
#include "render/graphic_library.h"

namespace {

struct TExportKind {
    const char* NameKey;
    const char* Scale;  // shown after the name, or empty
    const char* FilterKey;
    const char* Ending;
};

// In the order of TExportFormat.
constexpr TExportKind ExportKinds[] = {
    {"export_format_png", " (1×)", "export_filter_png", "png"},
    {"export_format_png", " (2×)", "export_filter_png", "png"},
    {"export_format_png", " (4×)", "export_filter_png", "png"},
    {"export_format_svg", "", "export_filter_svg", "svg"},
    {"export_format_pdf", "", "export_filter_pdf", "pdf"},
    {"export_format_tikz", "", "export_filter_tikz", "tex"},
};

// The clipboard's image is sharp on screens at twice the size.
constexpr int ClipboardScale = 2;

}  // namespace

bool TApplicationControl::ExportPicture() {
    if (Anim.Running || !Machine || !GraphicLibrary) return false;
    TExportDialog Choice;
    Choice.Title = GetText("export_dialog_title");
    Choice.FormatLabel = GetText("export_dialog_format");
    Choice.BackgroundLabel = GetText("export_dialog_background");
    Choice.WhiteText = GetText("export_dialog_white");
    Choice.TransparentText = GetText("export_dialog_transparent");
    for (const TExportKind& Kind : ExportKinds) Choice.FormatNames.push_back(GetText(Kind.NameKey) + Kind.Scale);
    Choice.Format = ExportFormat;
    Choice.Transparent = ExportTransparent;
    if (!UserInterface->RunExportDialog(Choice)) return false;
    const auto Index = static_cast<std::size_t>(Choice.Format);
    if (Index >= std::size(ExportKinds)) return false;
    ExportFormat = Choice.Format;
    ExportTransparent = Choice.Transparent;
    const TExportKind& Kind = ExportKinds[Index];

    TFileDialog Dialog;
    Dialog.Title = GetText("export_dialog_title");
    Dialog.DefaultExt = Kind.Ending;
    Dialog.Filter = GetText(Kind.FilterKey) + "|*." + Kind.Ending + "|" +
                    GetText("files_filter_all_files_ext_description") + "|*.*";
    // The machine's own name with the picture's ending, beside it.
    if (!FileName.empty()) Dialog.FileName = std::filesystem::path(FileName).replace_extension(Kind.Ending).string();
    if (!UserInterface->RunFileDialog(Dialog, true)) return false;
    const std::string Name = Dialog.FileName;
    std::error_code Exists;
    if (std::filesystem::exists(Name, Exists) &&
        AskYesNo("export_dialog_title", "files_replace_file_prompt") != TModalResult::Yes)
        return false;

    std::string Bytes;
    if (ExportFormat == TExportFormat::Tikz) {
        Bytes = MachineToTikz(*Machine, CompactLabels);
    } else {
        TPictureOptions Options;
        Options.Format = ExportFormat == TExportFormat::Svg   ? TPictureFormat::Svg
                         : ExportFormat == TExportFormat::Pdf ? TPictureFormat::Pdf
                                                              : TPictureFormat::Png;
        Options.Scale = ExportFormat == TExportFormat::Png4 ? 4 : ExportFormat == TExportFormat::Png2 ? 2 : 1;
        Options.Transparent = ExportTransparent;
        Options.CompactLabels = CompactLabels;
        Options.Look = Look;
        Options.StateNumbers = StateNumbers;
        std::string Error;
        if (!ExportMachinePicture(*Machine, *GraphicLibrary, Options, Bytes, Error)) {
            UserInterface->ShowMessage(GetText("export_dialog_title"),
                                       GetText("export_error_picture") + "\r\r" + Error, TMessageType::Error, mbOK);
            return false;
        }
    }
    return WriteFileReporting(Name, Bytes, "export_dialog_title");
}

bool TApplicationControl::CopyPictureToClipboard() {
    if (Anim.Running || !Machine || !GraphicLibrary) return false;
    TPictureOptions Options;
    Options.Scale = ClipboardScale;
    Options.CompactLabels = CompactLabels;
    Options.Look = Look;
    Options.StateNumbers = StateNumbers;
    std::string Png, Svg, Error;
    if (!ExportMachinePicture(*Machine, *GraphicLibrary, Options, Png, Error)) {
        UserInterface->ShowMessage(GetText("export_dialog_title"), GetText("export_error_picture") + "\r\r" + Error,
                                   TMessageType::Error, mbOK);
        return false;
    }
    Options.Format = TPictureFormat::Svg;
    // The image alone still pastes where a drawing is not taken.
    if (!ExportMachinePicture(*Machine, *GraphicLibrary, Options, Svg, Error)) Svg.clear();
    UserInterface->SetClipboardPicture(Png, Svg);
    return true;
}
