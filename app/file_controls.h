// The window's side of the files: File ▸ Recent files, the dialogs that
// remember their folders, and the caption naming the file with its unsaved
// mark. The File menu's commands are rows of the files table.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/feature.h"
#include "app/user_interface.h"

class QMenu;
class QWidget;
class TFileFeature;

class TFileControls {
public:
    // Opened: what the window does after a file was opened or not (the
    // scroll bars, the caption and the surface follow).
    TFileControls(QWidget& Window, std::function<void(bool Opened)> Opened);
    TFileControls(const TFileControls&) = delete;
    TFileControls& operator=(const TFileControls&) = delete;

    // The document, texts and files these controls serve; Detach before they go.
    void Attach(TFeatureContext ContextValue, TFileFeature& FilesValue);
    void Detach();
    // The recent files' submenu, built anew each time it opens.
    void CreateRecentMenu(QMenu& FileMenu);
    void FillRecentMenu();
    QMenu* RecentMenu() const { return Recent; }
    // The caption: the file's name and the unsaved mark.
    std::string Caption() const;

    TFileDialog& SaveDialog() { return Save; }
    TFileDialog& OpenDialog() { return Open; }

private:
    void OpenRecent(const std::string& Name);
    std::string Text(const std::string& Key) const;

    QWidget& Window;
    std::function<void(bool)> Opened;
    std::optional<TFeatureContext> Context;  // none before Attach and once detached
    TFileFeature* Files = nullptr;
    QMenu* Recent = nullptr;
    TFileDialog Save;
    TFileDialog Open;
};
