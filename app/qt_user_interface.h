// The user-interface seam on Qt's own dialogs and the system clipboard.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "app/user_interface.h"

class QProgressDialog;
class QWidget;

class TQtUserInterface final : public TUserInterface {
public:
    explicit TQtUserInterface(QWidget* Parent = nullptr);
    ~TQtUserInterface() override;
    void SetParent(QWidget* Value) { Parent = Value; }

    TModalResult ShowMessage(const std::string& Caption, const std::string& Text, TMessageType Type,
                             unsigned Buttons, TModalResult DefaultButton = TModalResult::None) override;
    int ShowChoice(const std::string& Caption, const std::string& Text, TMessageType Type,
                   const std::vector<std::string>& Buttons, int DefaultButton) override;
    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override;
    bool RunFileDialog(TFileDialog& Dialog, bool Save) override;
    bool RunSymbolsDialog(TSymbolsDialog& Dialog) override;
    void ClearClipboard() override;
    void SetClipboardText(const std::string& Text) override;
    void ShowProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) override;
    void EndProgress() override;
    // The regular expression's dialogs and a progress with Cancel
    // (qt_expression_dialogs.cpp).
    bool ShowCancellableProgress(const std::string& Caption, std::uint64_t Done, std::uint64_t Total) override;
    void ShowExpressionBox(const TExpressionBox& Box) override;
    bool RunExpressionDialog(TExpressionDialog& Dialog) override;
    // The export dialog and the picture on the clipboard (qt_export_dialog.cpp).
    bool RunExportDialog(TExportDialog& Dialog) override;
    void SetClipboardPicture(const std::string& Png, const std::string& Svg) override;
    // "Save as assignment" (qt_assignment_dialog.cpp).
    bool RunAssignmentDialog(TAssignmentDialog& Dialog) override;

    // "Machines|*.mch|All files|*.*" as Qt writes it: "Machines (*.mch);;All files (*.*)".
    static QString ToQtFilter(const std::string& Filter);
    // Prompts separate their parts with carriage returns; Qt's labels break
    // lines on line feeds.
    static QString ToQtText(const std::string& Text);

private:
    QWidget* Parent;
    std::unique_ptr<QProgressDialog> Progress;
    std::unique_ptr<QProgressDialog> CancellableProgress;
};
