// The machine's picture: exported to a file in the format the export dialog
// names, or put on the clipboard. The pictures themselves are interop's.
#include <filesystem>
#include <system_error>

#include "app/picture_commands.h"

#include "app/document.h"
#include "interop/picture_export.h"
#include "interop/tikz_writer.h"
#include "model/machine.h"
#include "render/graphic_library.h"

namespace {

// The position of a row is its format's number, so a new format needs its row at the matching
// place. Ending has no dot: it serves as the default extension, in the filter pattern and in the
// suggested name.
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

TPictureExport::TPictureExport(TFeatureContext Context, std::function<const TGraphicLibrary*()> Library,
                               std::function<void(TPictureOptions&)> Looks, TWrite Write)
    : Context(std::move(Context)), Library(std::move(Library)), Looks(std::move(Looks)), Write(std::move(Write)) {}

// Both commands ask this first, since the code after it dereferences the machine and Draw also the
// library, without checking again.
bool TPictureExport::Usable() const {
    return !Context.Busy() && Context.Document.Machine && Library();
}

// One picture of the machine as the screen shows it; a failure is told.
bool TPictureExport::Draw(const TPictureOptions& Options, std::string& Bytes) {
    // False means the user has already seen the reason, so callers just stop without a message of
    // their own.
    std::string Error;
    if (ExportMachinePicture(*Context.Document.Machine, *Library(), Options, Bytes, Error)) return true;
    Context.UserInterface.ShowMessage(Context.Text("export_dialog_title"),
                                      Context.Text("export_error_picture") + "\r\r" + Error, TMessageType::Error, mbOK);
    return false;
}

bool TPictureExport::ExportPicture() {
    if (!Usable()) return false;
    const auto& GetText = Context.Text;
    TExportDialog Choice;
    Choice.Title = GetText("export_dialog_title");
    Choice.FormatLabel = GetText("export_dialog_format");
    Choice.BackgroundLabel = GetText("export_dialog_background");
    Choice.WhiteText = GetText("export_dialog_white");
    Choice.TransparentText = GetText("export_dialog_transparent");
    // Listed in table order, so the position picked in the dialog is the format's number: position
    // 1 is PNG with (2×) after its name.
    for (const TExportKind& Kind : ExportKinds) Choice.FormatNames.push_back(GetText(Kind.NameKey) + Kind.Scale);
    Choice.Format = Format;
    Choice.Transparent = Transparent;
    if (!Context.UserInterface.RunExportDialog(Choice)) return false;
    // Checked before it indexes the table; a negative value becomes a huge one in this cast and is
    // refused too.
    const auto Index = static_cast<std::size_t>(Choice.Format);
    if (Index >= std::size(ExportKinds)) return false;
    // Remembered before a file is chosen, so cancelling the file dialog still keeps these choices
    // for the next export.
    Format = Choice.Format;
    Transparent = Choice.Transparent;
    const TExportKind& Kind = ExportKinds[Index];

    TFileDialog Dialog;
    Dialog.Title = GetText("export_dialog_title");
    Dialog.DefaultExt = Kind.Ending;
    Dialog.Filter = GetText(Kind.FilterKey) + "|*." + Kind.Ending + "|" +
                    GetText("files_filter_all_files_ext_description") + "|*.*";
    // The machine's own name with the picture's ending, beside it.
    const std::string& FileName = Context.Document.FileName;
    // A machine saved as "adder.tm" suggests "adder.png" in the same folder; replace_extension
    // adds the dot. A machine without a file name gets no suggestion.
    if (!FileName.empty()) Dialog.FileName = std::filesystem::path(FileName).replace_extension(Kind.Ending).string();
    if (!Context.UserInterface.RunFileDialog(Dialog, true)) return false;
    const std::string Name = Dialog.FileName;
    // With an error code, exists doesn't throw. If the check itself fails it gives false, so no
    // question is asked and Write is left to succeed or report.
    std::error_code Exists;
    if (std::filesystem::exists(Name, Exists) &&
        Context.UserInterface.ShowMessage(GetText("export_dialog_title"), GetText("files_replace_file_prompt"),
                                          TMessageType::Confirmation, mbYes | mbNo, TModalResult::None) !=
            TModalResult::Yes)
        return false;

    // Filled after the dialogs, so the picture follows the labels and look in force when it is
    // drawn.
    TPictureOptions Options;
    Looks(Options);
    std::string Bytes;
    // TikZ is written as text straight from the machine: only the label setting matters, while
    // scale and background are ignored.
    if (Format == TExportFormat::Tikz) {
        Bytes = MachineToTikz(*Context.Document.Machine, Options.CompactLabels);
    } else {
        Options.Format = Format == TExportFormat::Svg   ? TPictureFormat::Svg
                         : Format == TExportFormat::Pdf ? TPictureFormat::Pdf
                                                        : TPictureFormat::Png;
        // Formats other than the two enlarged PNGs, SVG and PDF included, get scale 1.
        Options.Scale = Format == TExportFormat::Png4 ? 4 : Format == TExportFormat::Png2 ? 2 : 1;
        Options.Transparent = Transparent;
        if (!Draw(Options, Bytes)) return false;
    }
    return Write(Name, Bytes, "export_dialog_title");
}

// The bitmap is required and the drawing optional: a failed bitmap leaves the clipboard untouched,
// a failed SVG only leaves the drawing empty.
bool TPictureExport::CopyPictureToClipboard() {
    if (!Usable()) return false;
    TPictureOptions Options;
    Looks(Options);
    Options.Scale = ClipboardScale;
    std::string Png, Svg, Error;
    if (!Draw(Options, Png)) return false;
    // The second picture reuses the same look and scale. It bypasses Draw, which would show an
    // error message although the copy still succeeds.
    Options.Format = TPictureFormat::Svg;
    // The image alone still pastes where a drawing is not taken.
    if (!ExportMachinePicture(*Context.Document.Machine, *Library(), Options, Svg, Error)) Svg.clear();
    Context.UserInterface.SetClipboardPicture(Png, Svg);
    return true;
}
