// The controller's core: creation and shut-down, texts, graphics, the render
// thread, the window's placement and the close query.
#include "app/appcontrol.h"

#include <algorithm>

#include <QUndoStack>  // the history's steps are freed with the controller

#include "app/editing_feature.h"
#include "app/file_feature.h"
#include "app/machine_shape.h"
#include "app/picture_commands.h"
#include "app/settings.h"
#include "app/tools_feature.h"
#include "base/translation.h"
#include "interop/picture_export.h"
#include "model/machine.h"
#include "render/graphic_library.h"
#include "render/renderer.h"
#include "render/theme.h"

// The order follows what each part needs while being built: the view takes the selection of Edits,
// and the animator takes the view. Edits in turn calls the view, which does not exist yet, so its
// callbacks capture this and look up Viewer when they run. None of them may run before the
// constructor has set Viewer.
TApplicationControl::TApplicationControl(QImage* Image, std::string ApplicationPath, TUserInterface* UserInterface)
    : ApplicationPath(std::move(ApplicationPath)), UserInterface(UserInterface) {
    Settings = std::make_unique<TAppRegistry>();
    Translation = std::make_unique<TApplicationTranslation>(this->ApplicationPath);
    Translation->LoadLanguage(Settings->ReadString("language"));
    // The draw callback also reaches Viewer through this, so the render thread must not draw
    // before the view exists. That is why starting it is left to StartRenderer.
    Renderer = std::make_unique<TRenderer>([this] { Viewer->Draw(); });
    Edits = std::make_unique<TEditingFeature>(
        Context(), TEditingSeam{[this] { return Viewer->Mapping(); }, [this] { return Viewer->Display().PickRadius; },
                                [this] { return Viewer->SnapToGrid(); },
                                [this](bool Incomplete) { Viewer->ShowIncomplete(Incomplete); },
                                [this] { Viewer->RequestRedraw(); }});
    // The view is handed the owning pointer itself, still empty at this point, so it sees the
    // library once LoadGraphics has filled it in.
    Viewer =
        std::make_unique<TViewFeature>(Context(), *Settings, *Renderer, GraphicLibrary, Edits->Selection(), Image);
    // A test clears the selected state, and with it the first click of a new
    // transition.
    Animator = std::make_unique<TAnimationFeature>(Context(), *Settings, *Renderer, GraphicLibrary, *Viewer,
                                                   [this] { Edits->EndNewTransition(); });
    // The view now points at a marker inside the animator. The destructor has to take this pointer
    // back before the animator is freed.
    Viewer->ShowMarkerOf(&Animator->Marker());
    FileFeature = std::make_unique<TFileFeature>(
        Context(), Edits->History(), *Settings,
        TFileSeam{[this] { return static_cast<const TPictureSource*>(GraphicLibrary.get()); },
                  [this] { return &Edits->Selection(); },
                  // A stopped animation may still have one step queued for the machine.
                  [this] { Renderer->RemoveJobs(&Animator->Marker()); }, [this] { MachineClosed(); },
                  [this] { ForgetMachineMarks(); },
                  [this] {
                      Viewer->ShowNoMachine(false);
                      UpdateIncompleteMessage();
                  },
                  [this](bool Fresh) { FitNewMachine(Fresh); }, [this] { Viewer->RequestRedraw(); }});
    ToolsFeature = std::make_unique<TToolsFeature>(
        Context(), *Edits, *FileFeature,
        TToolsSeam{[this] { return static_cast<const TPictureSource*>(GraphicLibrary.get()); },
                   [this](const std::string& Sentence, std::function<void()> OnFinished) {
                       return Animator->RunSentence(Sentence, std::move(OnFinished));
                   },
                   [this](std::vector<int> Fills) {
                       // The classes are stored together with the machine's fingerprint at this
                       // moment. The dereference requires a machine to be open.
                       Viewer->SetStateClasses(std::move(Fills), MachineShape(*Doc.Machine));
                   },
                   [this] { Viewer->RequestRedraw(); }, [this] { FitNewMachine(false); }});
    PictureExport = std::make_unique<TPictureExport>(
        Context(), [this] { return GraphicLibrary.get(); },
        [this](TPictureOptions& Options) {
            // These are read when the callback runs, not at construction, so a picture follows the
            // view's settings of that time.
            Options.CompactLabels = Viewer->CompactLabels();
            Options.Look = Viewer->Look();
            Options.StateNumbers = Viewer->StateNumbers();
        },
        [this](const std::string& Name, const std::string& Bytes, const std::string& CaptionKey) {
            return FileFeature->WriteFileReporting(Name, Bytes, CaptionKey);
        });
}

// Members not reset in the body are destroyed after it, in reverse order of declaration: the
// export, tools, file and editing features. Settings, Viewer and Animator are already null by
// then, so the destructors of those features must not use them or run a callback that does.
TApplicationControl::~TApplicationControl() {
    // The thread goes first: no job or synchronized redraw may run against
    // what is freed below.
    Renderer->Stop();
    Viewer->ShowMarkerOf(nullptr);
    Animator.reset();
    Viewer.reset();
    Edits->ForgetGoneMachine();
    Doc.Machine.reset();
    // The renderer goes after the animator and the view, which were both given a reference to it.
    Renderer.reset();
    GraphicLibrary.reset();
    Translation.reset();
    Settings.reset();
}

// The constructor calls this before the animator exists, so the busy test looks at Animator at
// each call and answers false while it is null. Texts are also looked up at each call, so a change
// of language reaches the features without a new context.
TFeatureContext TApplicationControl::Context() {
    return TFeatureContext{Doc, *UserInterface, [this](const std::string& Key) { return GetText(Key); },
                           [this] { return Animator && Animator->IsRunning(); }};
}

std::string TApplicationControl::GetText(const std::string& Key) const {
    return Translation->GetText(Key);
}

// The name goes under the key that the constructor reads, so the next start loads the same
// language.
void TApplicationControl::SetLanguage(const std::string& LanguageName) {
    Settings->WriteString("language", LanguageName);
    Translation->LoadLanguage(LanguageName);
}

// The library object stays in place even when loading returns false, so a non-null Graphics() does
// not prove that the graphics were loaded. It keeps a raw pointer to the translation, which is why
// the destructor frees the library first.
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
    return Doc.Machine != nullptr;
}

void TApplicationControl::ForgetMachineMarks() {
    Edits->ForgetGoneMachine();
    Viewer->ForgetMachineMarks();
}

// A running animation refuses the close at once, without a prompt. The placement is written only
// after the user has agreed to let the machine go, so a cancelled close leaves the stored values
// as they were.
bool TApplicationControl::CanCloseApplication(const TWindowPlacementTarget& Form) {
    if (Animator->IsRunning()) return false;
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
    // A maximized window gets only its stored corner back; the stored width and height are not
    // applied.
    if (Settings->ReadBool("window_maximized")) {
        Form.SetMaximized(Settings->ReadInteger("window_x"), Settings->ReadInteger("window_y"));
        return;
    }
    const int Top = Settings->ReadInteger("window_y");
    const int Left = Settings->ReadInteger("window_x");
    const int Width = Settings->ReadInteger("window_width");
    const int Height = Settings->ReadInteger("window_height");
    // Only four zeros together count as no placement: a window at 0, 0 with a size of 800 by 600
    // is still restored.
    if (Top != 0 || Left != 0 || Width != 0 || Height != 0) Form.SetNormal(Left, Top, Width, Height);
}

// The reverse is the callback in the file feature's seam that hides the no-machine note and works
// out the incomplete message afresh.
void TApplicationControl::MachineClosed() {
    Viewer->ShowNoMachine(true);
    Viewer->ShowIncomplete(false);
    // The last run's trace told of the machine that is gone.
    Animator->ForgetTrace();
}

// A machine just read is shown at 100 % if it fits, centred; one made
// here may be enlarged to fill the view.
void TApplicationControl::FitNewMachine(bool Fresh) {
    if (Fresh) Viewer->Reset();
    // The argument is the largest scale allowed: 1.0 stops at 100 %, 2.0 lets a small machine grow
    // to twice its size. The tools' callback passes false and so gets the larger limit without a
    // reset.
    Viewer->FitMachine(Fresh ? 1.0 : 2.0);
}

// Without a machine the message is hidden, and IsComplete is not called.
void TApplicationControl::UpdateIncompleteMessage() {
    Viewer->ShowIncomplete(Doc.Machine && !Doc.Machine->IsComplete());
}
