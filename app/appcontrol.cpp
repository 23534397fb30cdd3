// The controller's core: creation and shut-down, texts, graphics, the render
// thread's hooks, the view geometry, drawing the surface, the window's
// placement and the close query.
#include "app/appcontrol.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QUndoStack>  // the history's steps are freed with the controller

#include "app/editing_feature.h"
#include "app/file_feature.h"
#include "app/tools_feature.h"
#include "app/message_renderer.h"
#include "app/picture_commands.h"
#include "app/settings.h"
#include "app/tests_panel.h"  // MachineShape
#include "base/translation.h"
#include "interop/picture_export.h"
#include "model/machine.h"
#include "render/graphic_library.h"
#include "render/machine_painter.h"
#include "render/renderer.h"
#include "render/theme.h"
#include "render/view_mapping.h"

namespace {

constexpr int GridCell = 20;
constexpr int GridMajor = 200;

}  // namespace

TApplicationControl::TApplicationControl(QImage* Image, std::string ApplicationPath, TUserInterface* UserInterface)
    : Image(Image), ApplicationPath(std::move(ApplicationPath)), UserInterface(UserInterface) {
    Settings = std::make_unique<TAppRegistry>();
    Translation = std::make_unique<TApplicationTranslation>(this->ApplicationPath);
    Translation->LoadLanguage(Settings->ReadString("language"));
    Renderer = std::make_unique<TRenderer>([this] { Draw(); });
    // Showing an overlay queues its first pulse step, so the renderer exists
    // first; the step runs once the thread is started.
    NoMachineMessage = std::make_unique<TApplicationMessageRenderer>("msg_error_no_machine", 2, this);
    NoMachineMessage->SetVisible(true);
    IncompleteMessage = std::make_unique<TApplicationMessageRenderer>("msg_error_machine_incomplete", 2, this);
    SentenceMessage = std::make_unique<TApplicationMessageRenderer>("  ", 0, this);
    const TFeatureContext Context{Doc, *this->UserInterface, [this](const std::string& Key) { return GetText(Key); },
                                  [this] { return Anim.Running; }};
    Edits = std::make_unique<TEditingFeature>(
        Context, TEditingSeam{[this] { return View(); }, [this] { return Display.PickRadius; },
                              [this] { return SnapToGrid; },
                              [this](bool Incomplete) { IncompleteMessage->SetVisible(Incomplete); },
                              [this] { RequestRedraw(); }});
    FileFeature = std::make_unique<TFileFeature>(
        Context, Edits->History(), *Settings,
        TFileSeam{[this] { return static_cast<const TPictureSource*>(GraphicLibrary.get()); },
                  [this] { return &Edits->Selection(); },
                  [this] { Renderer->RemoveJobs(&Animation); }, [this] { MachineClosed(); },
                  [this] { ForgetMachineMarks(); },
                  [this] {
                      NoMachineMessage->SetVisible(false);
                      UpdateIncompleteMessage();
                  },
                  [this](bool Fresh) { FitNewMachine(Fresh); }, [this] { RequestRedraw(); }});
    ToolsFeature = std::make_unique<TToolsFeature>(
        Context, *Edits, *FileFeature,
        TToolsSeam{[this] { return static_cast<const TPictureSource*>(GraphicLibrary.get()); },
                   [this](const std::string& Sentence, std::function<void()> OnFinished) {
                       return RunGivenSentence(Sentence, std::move(OnFinished));
                   },
                   [this](std::vector<int> Fills) {
                       Display.StateClassFills = std::move(Fills);
                       Display.ClassShape = MachineShape(*Machine);
                   },
                   [this] { RequestRedraw(); }});
    PictureExport = std::make_unique<TPictureExport>(
        Context,
        [this] { return GraphicLibrary.get(); },
        [this](TPictureOptions& Options) {
            Options.CompactLabels = CompactLabels;
            Options.Look = Look;
            Options.StateNumbers = StateNumbers;
        },
        [this](const std::string& Name, const std::string& Bytes, const std::string& CaptionKey) {
            return FileFeature->WriteFileReporting(Name, Bytes, CaptionKey);
        });
    SnapToGrid = Settings->ReadBool("snaptogrid");
    // Stored as the choice against ranges, so a first start shows them.
    CompactLabels = !Settings->ReadBool("plainlabels");
    LoadFeedbackSettings();
    Look = static_cast<int>(LookFromNumber(Settings->ReadInteger("look")));
    StateNumbers = Settings->ReadBool("statenumbers");
    ApplyDisplayChoices();
    ApplyLookToMessages();
}

TApplicationControl::~TApplicationControl() {
    // The thread goes first: no job or synchronized redraw may run against
    // what is freed below.
    Renderer->Stop();
    NoMachineMessage.reset();
    IncompleteMessage.reset();
    SentenceMessage.reset();
    Edits->ForgetGoneMachine();
    Machine.reset();
    Renderer.reset();
    GraphicLibrary.reset();
    Translation.reset();
    Image = nullptr;
    Settings.reset();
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

void TApplicationControl::SetOnResize(std::function<void()> Handler) {
    OnResize = Handler;
    Renderer->SetOnResize(std::move(Handler));
}

void TApplicationControl::SetOnSurfaceDrawn(std::function<void()> Handler) {
    OnSurfaceDrawn = std::move(Handler);
}

void TApplicationControl::RequestResize() {
    Renderer->RequestResize();
}

void TApplicationControl::RequestRedraw() {
    Renderer->RequestRedraw();
}

void TApplicationControl::Draw() {
    if (OnResize) OnResize();
    if (Image && !Image->isNull()) {
        QPainter Canvas(Image);
        Canvas.fillRect(Image->rect(), ThemeOf(LookFromNumber(Look)).Background);
        DrawGrid(Canvas);
        if (Machine) {
            ApplyDisplayChoices();
            // The coloured classes belong to the machine they were found in.
            if (!Display.StateClassFills.empty() && MachineShape(*Machine) != Display.ClassShape)
                Display.StateClassFills.clear();
            if (OnBeforeDraw) OnBeforeDraw();
            const std::optional<TAnimationMarker> Marker = Animation.Marker();
            PaintMachine(Canvas, *Machine, View(), Display, GraphicLibrary.get(), &Edits->Selection(),
                         Marker ? &*Marker : nullptr);
        }
        NoMachineMessage->Render(Canvas);
        IncompleteMessage->Render(Canvas);
        if (Machine) SentenceMessage->SetText(GetText("anim_remaining_sentence") + ": " + Animation.RemainingSentence());
        SentenceMessage->Render(Canvas);
    }
    if (OnSurfaceDrawn) OnSurfaceDrawn();
}

void TApplicationControl::DrawGrid(QPainter& Canvas) const {
    const int W = ViewWidth, H = ViewHeight;
    // The axes run through the model's origin, wherever the view puts it.
    const TViewMapping Mapping = View();
    const int AX = Mapping.OriginX(), AY = Mapping.OriginY();
    // k counts cells from the axis.
    const TTheme& Theme = ThemeOf(LookFromNumber(Look));
    const auto LineColour = [&Theme](std::int64_t k) {
        if (k == 0 && Theme.Axes) return QColor(0, 0, 0);
        if (k * GridCell % GridMajor == 0) return Theme.GridMajor;
        return Theme.GridMinor;
    };
    // One-pixel lines from end to end inclusive, drawn as filled strips: the
    // same pixels as a one-pixel pen, at a fraction of the cost, which the
    // pulsing overlays pay 25 times a second.
    const auto Vertical = [&](int X, const QColor& Colour) { Canvas.fillRect(QRect(X, 0, 1, H + 1), Colour); };
    const auto Horizontal = [&](int Y, const QColor& Colour) { Canvas.fillRect(QRect(0, Y, W + 1, 1), Colour); };
    // Lines every GridCell model units, at whatever size the zoom gives a
    // cell; at 100 % they fall on the same whole pixels as ever.
    const double Cell = Mapping.Length(GridCell);
    const auto Lines = [Cell](int Axis, int Extent, auto Draw) {
        const auto First = static_cast<std::int64_t>(std::floor(-Axis / Cell)) - 1;
        const auto Last = static_cast<std::int64_t>(std::ceil((Extent - Axis) / Cell)) + 1;
        for (std::int64_t k = First; k <= Last; ++k)
            Draw(Axis + static_cast<int>(std::nearbyint(static_cast<double>(k) * Cell)), k);
    };
    Lines(AX, W, [&](int X, std::int64_t k) { Vertical(X, LineColour(k)); });
    Lines(AY, H, [&](int Y, std::int64_t k) { Horizontal(Y, LineColour(k)); });
    if (!Theme.Axes) return;
    Vertical(AX, QColor(0, 0, 0));
    Horizontal(AY, QColor(0, 0, 0));
}

void TApplicationControl::SetView(int Width, int Height, int NewOffsetX, int NewOffsetY) {
    ViewWidth = Width;
    ViewHeight = Height;
    // While an animation runs the view follows its marker.
    if (!Anim.Running) {
        OffsetX.store(NewOffsetX);
        OffsetY.store(NewOffsetY);
    }
}

bool TApplicationControl::HasMachine() const {
    return Machine != nullptr;
}

void TApplicationControl::SetSnapToGrid(bool Value) {
    if (Value == SnapToGrid) return;
    SnapToGrid = Value;
    Settings->WriteBool("snaptogrid", Value);
}

void TApplicationControl::SetCompactLabels(bool Value) {
    if (Value == CompactLabels) return;
    CompactLabels = Value;
    Settings->WriteBool("plainlabels", !Value);
    Display.CompactLabels = Value;
    RequestRedraw();
}

void TApplicationControl::SetLook(int Value) {
    Value = static_cast<int>(LookFromNumber(Value));
    if (Value == Look) return;
    Look = Value;
    Settings->WriteInteger("look", Value);
    ApplyLookToMessages();
    ApplyDisplayChoices();
    RequestRedraw();
}

void TApplicationControl::SetStateNumbers(bool Value) {
    if (Value == StateNumbers) return;
    StateNumbers = Value;
    Settings->WriteBool("statenumbers", Value);
    ApplyDisplayChoices();
    RequestRedraw();
}

void TApplicationControl::ApplyLookToMessages() {
    const TTheme* Badge = Look == static_cast<int>(TLook::Classic) ? nullptr : &ThemeOf(LookFromNumber(Look));
    for (TApplicationMessageRenderer* Message : {NoMachineMessage.get(), IncompleteMessage.get(), SentenceMessage.get()})
        if (Message) Message->SetBadge(Badge);
}

// The display choices are the controller's; every machine it shows, however
// it was made, is drawn and picked by them.
void TApplicationControl::ApplyDisplayChoices() {
    const TTheme& Theme = ThemeOf(LookFromNumber(Look));
    Display.CompactLabels = CompactLabels;
    Display.Look = Theme.Look;
    Display.StateNumbers = StateNumbers;
    Display.PickRadius = Theme.PickRadius;
}

void TApplicationControl::ForgetMachineMarks() {
    Edits->ForgetGoneMachine();
    Display.CoveredTransitions = Display.CoveredStates = nullptr;
    Display.StateClassFills.clear();
    Display.ClassShape = 0;
}

bool TApplicationControl::CanCloseApplication(const TWindowPlacementTarget& Form) {
    if (Anim.Running) return false;
    if (!FileFeature->MayDiscardMachine("appformcaption", "appformcloseprompt")) return false;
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

TViewMapping TApplicationControl::View() const {
    return TViewMapping::ForView(ViewWidth, ViewHeight, OffsetX.load(), OffsetY.load(), Zoom.load());
}

void TApplicationControl::MachineClosed() {
    NoMachineMessage->SetVisible(true);
    IncompleteMessage->SetVisible(false);
    // The last run's trace told of the machine that is gone.
    Feedback.HasTrace = false;
    Feedback.Trace = {};
    Feedback.TraceSentence.clear();
}

// A machine just read is shown at 100 % if it fits, centred; one made
// here may be enlarged to fill the view.
void TApplicationControl::FitNewMachine(bool Fresh) {
    if (!Fresh) {
        FitMachine();
        return;
    }
    Zoom.store(1.0);
    OffsetX.store(0);
    OffsetY.store(0);
    FitMachine(1.0);
}

void TApplicationControl::UpdateIncompleteMessage() {
    IncompleteMessage->SetVisible(Machine && !Machine->IsComplete());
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
