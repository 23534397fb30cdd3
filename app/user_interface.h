// Every message box, input box, file dialog and clipboard use of the
// controller goes through this seam: the window uses the Qt dialogs, tests
// replay scripted answers and record what was asked.
#pragma once

#include <cstdint>
#include <functional>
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

// A machine's regular expression in a box: selectable, in either notation
// (Textbook: "+" for union), with a button that copies the shown one.
struct TExpressionBox {
    std::string Caption, Expression, TextbookExpression, TextbookLabel, CopyText;
};

// Tools > Machine from a regular expression: the expression, the notation and
// the alphabet (its symbols, or only those the expression names). Check
// returns the message shown beside the field, empty when the answers do; it
// may build the machine, so that a refused construction keeps the dialog
// open with what was typed. ProblemAt: the byte of the expression the
// refusal points at (the caret goes there), -1 for none.
struct TExpressionDialog {
    std::string Caption, ExpressionLabel, TextbookLabel, AlphabetLabel, OnlyNamedLabel;
    std::string Expression;
    bool Textbook = false;
    bool OnlyNamed = true;
    std::string Alphabet;
    int ProblemAt = -1;
    std::function<std::string(TExpressionDialog&)> Check;
};

// A new transition's symbols in one dialog: the symbols typed, or, where
// the state has no else transition yet, "else: every other symbol".
struct TSymbolsDialog {
    std::string Caption, Prompt, SymbolsLabel, ElseLabel;
    bool ElseOffered = false;
    // The answers.
    bool Else = false;
    std::string Symbols;
};

// "Save as assignment": the texts shown, and the answers.
struct TAssignmentDialog {
    std::string Caption, TitleLabel, StatementLabel, MaxStatesLabel, LengthLabel;
    std::string Title, Statement;  // the statement may hold several lines
    int MaxStates = 0;             // 0: no limit
    int Length = 10;
};

class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // A modal message box; Buttons is a combination of TMessageButton.
    virtual TModalResult ShowMessage(const std::string& Caption, const std::string& Text, TMessageType Type,
                                    unsigned Buttons, TModalResult DefaultButton = TModalResult::None) = 0;
    // A modal message box whose buttons carry the texts given, in that
    // order; the index of the button pressed. Escape or closing the box
    // presses the last one; DefaultButton is the index Enter presses. -1
    // when no box could be shown.
    virtual int ShowChoice(const std::string& Caption, const std::string& Text, TMessageType Type,
                           const std::vector<std::string>& Buttons, int DefaultButton) {
        (void)Caption, (void)Text, (void)Type, (void)Buttons, (void)DefaultButton;
        return -1;
    }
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
    // As ShowProgress, shown at once and with a Cancel button; false once
    // Cancel was pressed.
    virtual bool ShowCancellableProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) {
        ShowProgress(Caption, Done, Total);
        return true;
    }
    virtual void ShowExpressionBox(const TExpressionBox& Box) { (void)Box; }
    // False when cancelled; Check has then never passed.
    virtual bool RunExpressionDialog(TExpressionDialog& Dialog) { return (void)Dialog, false; }
    // The picture export's dialog; the answer is left in Dialog. False when
    // cancelled.
    virtual bool RunExportDialog(TExportDialog& Dialog) { return (void)Dialog, false; }
    // The machine's picture on the clipboard, as a PNG image and an SVG drawing.
    virtual void SetClipboardPicture(const std::string& Png, const std::string& Svg) { (void)Png, (void)Svg; }
    // A new transition's symbols; false when cancelled. Without a dialog of
    // its own, the symbols are asked in an input box.
    virtual bool RunSymbolsDialog(TSymbolsDialog& Dialog) {
        Dialog.Else = false;
        return InputQuery(Dialog.Caption, Dialog.Prompt, Dialog.Symbols);
    }
    // The questions of "Save as assignment"; the answers are left in Dialog.
    // False when cancelled.
    virtual bool RunAssignmentDialog(TAssignmentDialog& Dialog) { return (void)Dialog, false; }
};
