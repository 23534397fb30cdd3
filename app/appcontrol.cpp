// The controller's core: creation and shut-down, texts, graphics, the render
// thread, the window's placement and the close query.
#include "app/appcontrol.h"

#include <algorithm>

#include <QUndoStack>  // the history's steps are freed with the controller

#include "app/picture_commands.h"
#include "app/recent_files.h"
#include "app/settings.h"
#include "base/number.h"
#include "base/translation.h"
#include "interop/picture_export.h"
#include "model/machine.h"
#include "render/graphic_library.h"
#include "render/renderer.h"
#include "render/theme.h"

namespace {

// The model's file reader and writer report by key; the user sees an error box.
class TDialogFileReport final : public TFileReport {
public:
    explicit TDialogFileReport(TApplicationControl& Control) : Control(Control) {}
    void ShowError(const std::string& CaptionKey, const std::string& MessageKey) override {
        Control.Seam().ShowMessage(Control.GetText(CaptionKey), Control.GetText(MessageKey),
                                           TMessageType::Error, mbOK);
    }
    void Progress(std::uint64_t Done, std::uint64_t Total) override {
        Control.Seam().ShowProgress(Control.GetText("machine_load_progress"), Done, Total);
    }

private:
    TApplicationControl& Control;
};

}  // namespace

TApplicationControl::TApplicationControl(QImage* Image, std::string ApplicationPath, TUserInterface* UserInterface)
    : ApplicationPath(std::move(ApplicationPath)), UserInterface(UserInterface) {
    Settings = std::make_unique<TAppRegistry>();
    Recent = std::make_unique<TRecentFiles>(*Settings);
    Translation = std::make_unique<TApplicationTranslation>(this->ApplicationPath);
    Translation->LoadLanguage(Settings->ReadString("language"));
    Renderer = std::make_unique<TRenderer>([this] { Viewer->Draw(); });
    Viewer = std::make_unique<TViewFeature>(Context(), *Settings, *Renderer, GraphicLibrary, Selection);
    Viewer->SetImage(Image);
    Animator = std::make_unique<TAnimationFeature>(Context(), *Settings, *Renderer, GraphicLibrary, *Viewer, [this] {
        Selection.ClearState();
        StateHitCount = 0;
    });
    Viewer->ShowMarkerOf(&Animator->Marker());
    PictureExport = std::make_unique<TPictureExport>(
        Context(), [this] { return GraphicLibrary.get(); },
        [this](TPictureOptions& Options) {
            Options.CompactLabels = Viewer->CompactLabels();
            Options.Look = Viewer->Look();
            Options.StateNumbers = Viewer->StateNumbers();
        },
        [this](const std::string& Name, const std::string& Bytes, const std::string& CaptionKey) {
            return WriteFileReporting(Name, Bytes, CaptionKey);
        });
    FileReport = std::make_unique<TDialogFileReport>(*this);
}

TApplicationControl::~TApplicationControl() {
    // The thread goes first: no job or synchronized redraw may run against
    // what is freed below.
    Renderer->Stop();
    Viewer->ShowMarkerOf(nullptr);
    Animator.reset();
    Viewer.reset();
    Selection.Forget();
    Machine.reset();
    Renderer.reset();
    GraphicLibrary.reset();
    Translation.reset();
    Settings.reset();
}

TFeatureContext TApplicationControl::Context() {
    return TFeatureContext{Doc, *UserInterface, [this](const std::string& Key) { return GetText(Key); },
                           [this] { return Animator && Animator->IsRunning(); }};
}

std::string TApplicationControl::GetText(const std::string& Key) const {
    return Translation->GetText(Key);
}

void TApplicationControl::SetLanguage(const std::string& LanguageName) {
    Settings->WriteString("language", LanguageName);
    Translation->LoadLanguage(LanguageName);
}

bool TApplicationControl::LoadGraphics() {
    GraphicLibrary = std::make_unique<TGraphicLibrary>(
        Translation.get(), ApplicationPath, [this](const std::string& Caption, const std::string& Text) {
            UserInterface->ShowMessage(Caption, Text, TMessageType::Error, mbOK);
        });
    return GraphicLibrary->LoadFromFile("graphics/common.glc");
}

void TApplicationControl::StartRenderer() {
    Renderer->Start();
}

bool TApplicationControl::HasMachine() const {
    return Machine != nullptr;
}

void TApplicationControl::ForgetMachineMarks() {
    Selection.Forget();
    Viewer->ForgetMachineMarks();
}

bool TApplicationControl::CanCloseApplication(const TWindowPlacementTarget& Form) {
    if (Animating()) return false;
    if (!MayDiscardMachine("appformcaption", "appformcloseprompt")) return false;
    const TWindowPlacement Placement = Form.GetPlacement();
    Settings->WriteInteger("window_x", Placement.Left);
    Settings->WriteInteger("window_y", Placement.Top);
    Settings->WriteInteger("window_width", Placement.Width);
    Settings->WriteInteger("window_height", Placement.Height);
    Settings->WriteBool("window_maximized", Placement.Maximized);
    return true;
}

void TApplicationControl::RestoreWindowPlacement(TWindowPlacementTarget& Form) {
    // Nothing stored yet: the window keeps its design placement.
    if (Settings->KeyCreated) return;
    if (Settings->ReadBool("window_maximized")) {
        Form.SetMaximized(Settings->ReadInteger("window_x"), Settings->ReadInteger("window_y"));
        return;
    }
    const int Top = Settings->ReadInteger("window_y");
    const int Left = Settings->ReadInteger("window_x");
    const int Width = Settings->ReadInteger("window_width");
    const int Height = Settings->ReadInteger("window_height");
    if (Top != 0 || Left != 0 || Width != 0 || Height != 0) Form.SetNormal(Left, Top, Width, Height);
}

int TApplicationControl::CountSymbols(const TSymbolSet& Symbols) {
    return Symbols.Count();
}

int TApplicationControl::ParseAngle(const std::string& Text) {
    return ParseInteger(Text) % 360;
}

int TApplicationControl::ParseRadius(const std::string& Text) {
    return std::clamp(ParseInteger(Text), 30, 150);
}

void TApplicationControl::UpdateIncompleteMessage() {
    Viewer->ShowIncomplete(Machine && !Machine->IsComplete());
}

void TApplicationControl::ShowError(const std::string& CaptionKey, const std::string& TextKey) {
    UserInterface->ShowMessage(GetText(CaptionKey), GetText(TextKey), TMessageType::Error, mbOK,
                               TModalResult::OK);
}

TModalResult TApplicationControl::AskYesNo(const std::string& CaptionKey, const std::string& TextKey,
                                           TModalResult DefaultButton) {
    return UserInterface->ShowMessage(GetText(CaptionKey), GetText(TextKey), TMessageType::Confirmation,
                                      mbYes | mbNo, DefaultButton);
}

bool TApplicationControl::AskSymbols(const std::string& CaptionKey, const std::string& PromptKey,
                                     const TSymbolSet& Symbols, std::string& Value) {
    return UserInterface->InputQuery(GetText(CaptionKey), GetText(PromptKey) + "\r\r" + Symbols.ToText(), Value);
}
