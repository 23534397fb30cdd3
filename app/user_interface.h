// Every message box, input box, file dialog and clipboard use of the
// controller goes through this seam: the window uses the Qt dialogs, tests
// replay scripted answers and record what was asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TMessageType { Information, Confirmation, Error };

enum TMessageButton : unsigned {
    mbOK = 1,
    mbYes = 2,
    mbNo = 4,
    mbCancel = 8,
};

enum class TModalResult { None, OK, Yes, No, Cancel };

// The configuration of a file dialog and, after it ran, the chosen name.
struct TFileDialog {
    std::string Title;
    std::string DefaultExt;  // without the dot
    std::string Filter;      // "Description|*.mch|All files|*.*"
    std::string FileName;    // the chosen file
};

// The picture export's choices: the kind of file and its background.
enum class TExportFormat { Png1, Png2, Png4, Svg, Pdf, Tikz };

struct TExportDialog {
    std::string Title, FormatLabel, BackgroundLabel, WhiteText, TransparentText;
    std::vector<std::string> FormatNames;  // in the order of TExportFormat
    TExportFormat Format = TExportFormat::Png2;
    bool Transparent = false;
};

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // A modal message box; Buttons is a combination of TMessageButton.
    virtual TModalResult ShowMessage(const std::string& Caption, const std::string& Text, TMessageType Type,
                                    unsigned Buttons, TModalResult DefaultButton = TModalResult::None) = 0;
    // A modal input query; Value holds the initial text and receives the
    // answer. False when cancelled.
    virtual bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) = 0;
    // Runs a save or open dialog; False when cancelled.
    virtual bool RunFileDialog(TFileDialog& Dialog, bool Save) = 0;
    virtual void ClearClipboard() = 0;
    virtual void SetClipboardText(const std::string& Text) = 0;
    // A long task (opening a big file) tells how far it is, Done of Total;
    // an indication appears only once it has taken half a second. EndProgress
    // takes it away. Total 0: a task that cannot tell how far it is. Both do
    // nothing unless a user interface shows them.
    virtual void ShowProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) {
        (void)Caption, (void)Done, (void)Total;
    }
    virtual void EndProgress() {}
    // The picture export's dialog; the answer is left in Dialog. False when
    // cancelled.
    virtual bool RunExportDialog(TExportDialog& Dialog) { return (void)Dialog, false; }
    // The machine's picture on the clipboard, as a PNG image and an SVG drawing.
    virtual void SetClipboardPicture(const std::string& Png, const std::string& Svg) { (void)Png, (void)Svg; }
};
