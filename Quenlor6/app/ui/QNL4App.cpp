#include "Quenlor6/app/ui/QNL4App.h"

#include "Quenlor6/app/ui/AppDialogs.h"
#include "Quenlor6/app/ui/ChildFrame.h"
#include "Quenlor6/app/ui/InputFileEditors.h"
#include "Quenlor6/app/ui/RunQuenlor6.h"
#include "Quenlor6/commands/DocCommandRouter.h"
#include "Quenlor6/commands/DocCommands.h"
#include "Quenlor6/commands/RunCommands.h"
#include "Quenlor6/commands/UserShapes.h"
#include "Quenlor6/commands/WeatherToolLaunch.h"
#include "Quenlor6/commands/ui/CommandIds.h"
#include "Quenlor6/commands/ui/DocCommandHandler.h"
#include "Quenlor6/document/DocDialogHooks.h"
#include "Quenlor6/document/DocPreferences.h"
#include "Quenlor6/document/ProjectArchive.h"
#include "Quenlor6/document/ProjectFile.h"
#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/ZipProgress.h"
#include "Quenlor6/document/ui/LegendDialog.h"
#include "Quenlor6/document/ui/ProgressDialog.h"
#include "Quenlor6/document/ui/ProjectDocument.h"
#include "Quenlor6/landtools/ui/CritiqueChartImage.h"
#include "Quenlor6/landtools/ui/GenerateLcpDialog.h"
#include "Quenlor6/landtools/ui/LandscapeEditDialogs.h"
#include "Quenlor6/map/ui/Dialog3D.h"
#include "Quenlor6/map/ui/MapView.h"
#include "Quenlor6/preferences/ui/PreferencesPages.h"
#include "Quenlor6/runs/RunWeatherConversion.h"
#include "Quenlor6/runsetup/RunSetupHooks.h"
#include "Quenlor6/runsetup/ui/RunSheet.h"
#include "Quenlor6/tree/ui/QNL4View.h"
#include "platform/core/CFormat.h"
#include "platform/core/Paths.h"
#include "platform/core/Ui.h"
#include "platform/core/WorkFiles.h"
#include "platform/wx/ReorderButtons.h"
#include "platform/wx/Termination.h"
#include "platform/wx/TurnWaitWindow.h"
#include "platform/wx/WxUi.h"

#include <cstdio>
#include <exception>
#include <new>

#include <wx/artprov.h>
#include <wx/fileconf.h>
#include <wx/glcanvas.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/snglinst.h>
#include <wx/splash.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

wxIMPLEMENT_APP_NO_MAIN(CQNL4App);

int RunQuenlor6(int argc, char** argv) {
    return wxEntry(argc, argv);
}

namespace {

constexpr const char* InstanceLockName = "$QUENLOR6$";
constexpr const char* RecentFilesName = "recent-files.ini";
constexpr int SplashDisplayMs = 4000;
constexpr int SplashPauseMs = 2000;

// Debian's wx has asserts on; a failed one must not open a dialog in a run without a user.
void AssertToStderr(const wxString& file, int line, const wxString& func, const wxString& cond,
                    const wxString& msg) {
    std::fprintf(stderr, "Quenlor6: assertion \"%s\" failed in %s (%s:%d) %s\n", cond.utf8_str().data(),
                 func.utf8_str().data(), file.utf8_str().data(), line, msg.utf8_str().data());
}

} // namespace

// Document manager -----------------------------------------------------------------------------

CQNL4DocManager::CQNL4DocManager() : wxDocManager(0, false) {
    Initialize();
}

wxFileHistory* CQNL4DocManager::OnCreateFileHistory() {
    return new wxFileHistory(cmd::RecentFileCount, WxId(cmd::RecentFileFirst));
}

wxString CQNL4DocManager::MakeNewDocumentName() {
    return wxString::Format("Quenlor%d", ++newDocumentCount);
}

// Application ----------------------------------------------------------------------------------

CQNL4App::CQNL4App() {
    SetAppName("Quenlor6");
    // The parts below reach the application through these while it exists.
    CQNL4WxView::CreateFrame = [this](CQNL4WxView& view, CQNL4WxDoc& doc) {
        CMainFrame* main = GetMainFrame();
        if (!main)
            return false;
        auto* frame = new CChildFrame(&doc, &view, main);
        if (!frame->CreateClient()) {
            frame->Destroy();
            return false;
        }
        view.SetFrame(frame);
        InstallDocumentCommands(&view);
        frame->Show(true);
        view.Activate(true);
        frame->OnUpdateFrameTitle();
        return true;
    };
    CMapView::LoadedCursor = [this](MapCursor cursor) -> const wxCursor* {
        switch (cursor) {
        case MapCursor::ZoomIn:
            return &ZoomInCursor;
        case MapCursor::ZoomOut:
            return &ZoomOutCursor;
        case MapCursor::Pan:
            return &PanCursor;
        case MapCursor::Shape:
            return &ShapeCursor;
        case MapCursor::Measure:
            return &MeasureCursor;
        case MapCursor::Arrow:
            break;
        }
        return nullptr;
    };
    GetDocCommandAppHooks().ShowHelpTopic = [this](int topic) { ShowHelpTopic(topic); };
    GetDocCommandAppHooks().Enable3D = [this] { return Enable3D; };
}

CQNL4App::~CQNL4App() {
    // Documents still open (no exit ran) close while the hooks below still lead somewhere.
    docManager.reset();
    platform::EndTerminationHandling();
    if (&platform::GetUi() == &ui)
        platform::SetUi(nullptr);
    CQNL4WxView::CreateFrame = nullptr;
    CQNL4WxDoc::ProjectReader = nullptr;
    CQNL4WxDoc::ProjectWriter = nullptr;
    ProjectFileHooks::OpenLegendWindow = nullptr;
    ProgressWindow::Create = nullptr;
    CMapView::LoadedCursor = nullptr;
    GetDocCommandAppHooks() = {};
    SetDocumentSettings(nullptr);
}

bool CQNL4App::OnInit() {
    return InitInstance();
}

int CQNL4App::OnExit() {
    ExitInstance();
    return wxApp::OnExit();
}

bool CQNL4App::OnExceptionInMainLoop() {
    std::string reason;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        reason = "Not enough memory.";
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "An unexpected error.";
    }
    platform::GetUi().Message("The last operation could not be completed:\n" + reason +
                                  "\n\nYour projects stay open; save them under new names if in doubt.",
                              "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
    return true;
}

std::string CQNL4App::PicturePath(const std::string& name) const {
    return platform::JoinPath(platform::JoinPath(AppSettings::DataFolder, "pictures"), name);
}

bool CQNL4App::Fail() {
    if (mainFrame)
        mainFrame->Destroy();
    ExitInstance();
    return false;
}

bool CQNL4App::ShowSplashPicture() {
    wxImage picture;
    const std::string path = PicturePath("splash62.png");
    if (!platform::FileExists(path) || !picture.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG))
        return false;
    wxBitmap bitmap(picture);
    bitmap.SetMask(new wxMask(bitmap, wxColour(255, 0, 255)));
    // Closes itself after its display time; start-up destroys it earlier when done.
    auto* splash =
        new wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, SplashDisplayMs, nullptr,
                           wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxSTAY_ON_TOP);
    splashWindow = splash;
    wxStopWatch watch;
    while (watch.Time() < SplashPauseMs) {
        wxYield();
        wxMilliSleep(20);
    }
    return true;
}

void CQNL4App::ProbeOpenGL() {
    Enable3D = 0;
    GLMajor = GLMinor = 0;
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    if (!wxGLCanvas::IsDisplaySupported(attributes))
        return;
    // The 3-D view asks for a 3.3 core context; a canvas that is never shown is enough to try one.
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxEmptyString);
    auto* canvas = new wxGLCanvas(frame, attributes);
    wxGLContextAttrs contextAttributes;
    contextAttributes.PlatformDefaults().CoreProfile().OGLVersion(3, 3).EndList();
    {
        wxLogNull quiet;
        const wxGLContext context(canvas, nullptr, &contextAttributes);
        if (context.IsOK()) {
            Enable3D = 1;
            GLMajor = 3;
            GLMinor = 3;
        }
    }
    delete frame;
}

void CQNL4App::LoadBackgroundPicture(const std::string& path) {
    wxImage picture;
    wxLogNull quiet; // an unreadable picture keeps the old one
    if (platform::FileExists(path) && picture.LoadFile(wxString::FromUTF8(path)))
        BackgroundImage = picture;
}

void CQNL4App::LoadPictures() {
    ZoomInCursor = wxCursor(wxCURSOR_MAGNIFIER);
    ZoomOutCursor = wxCursor(wxCURSOR_MAGNIFIER);
    PanCursor = wxCursor(wxCURSOR_HAND);
    ShapeCursor = wxCursor(wxCURSOR_CROSS);
    MeasureCursor = wxCursor(wxCURSOR_CROSS);
    const wxSize size(16, 16);
    OpenBitmap = wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_MENU, size);
    CopyBitmap = wxArtProvider::GetBitmap(wxART_COPY, wxART_MENU, size);
    ClearBitmap = wxArtProvider::GetBitmap(wxART_DELETE, wxART_MENU, size);
    EditBitmap = wxArtProvider::GetBitmap(wxART_EDIT, wxART_MENU, size);
    NewBitmap = wxArtProvider::GetBitmap(wxART_NEW, wxART_MENU, size);
    wxImage blank(size.GetWidth(), size.GetHeight());
    blank.InitAlpha();
    std::fill_n(blank.GetAlpha(), size.GetWidth() * size.GetHeight(), static_cast<unsigned char>(0));
    BlankBitmap = wxBitmap(blank);
}

void CQNL4App::SaveAndArchiveProject(CQNL4Doc& document) {
    CQNL4WxDoc* project = nullptr;
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    for (wxDocument* candidate : manager ? manager->GetDocumentsVector() : wxDocVector())
        if (auto* wxDoc = dynamic_cast<CQNL4WxDoc*>(candidate); wxDoc && &wxDoc->Doc() == &document)
            project = wxDoc;
    if (!project)
        return;
    platform::FileRequest request;
    request.defaultExt = "qnl";
    // Saved first, so the archive holds the project as it is now.
    if (project->GetFilename().empty()) {
        request.title = "Save Quenlor2 Project First";
        request.filter = "Quenlor Project Files (*.qnl)|*.qnl||";
        request.companionExts = {"qzp"};
        const auto path = platform::GetUi().SaveFile(request);
        if (!path)
            return;
        if (project->OnSaveDocument(wxString::FromUTF8(*path)))
            project->SetFilename(wxString::FromUTF8(*path), true);
    } else if (project->IsModified()) {
        project->Save();
    }
    const std::string projectPath = project->GetFilename().utf8_string();
    if (projectPath.empty() || !platform::FileExists(projectPath)) {
        platform::GetUi().Message("The project must be saved before it can be archived.", "Quenlor6",
                                  platform::MsgButtons::Ok, platform::MsgIcon::Warning);
        return;
    }
    request.title = "Archive Quenlor2 Project";
    request.filter = "Quenlor Archives (*.qza)|*.qza||";
    request.defaultExt = "qza";
    request.companionExts.clear();
    request.initialPath = platform::ReplaceExtension(projectPath, "");
    const auto archive = platform::GetUi().SaveFile(request);
    if (!archive)
        return;
    std::vector<std::string> missing;
    std::string error;
    bool cancelled = false;
    bool written = false;
    {
        wxBusyCursor wait;
        CZipProgressData progress;
        written = WriteProjectArchive(document, projectPath, *archive, &progress, missing, error, cancelled);
    }
    if (!written) {
        platform::GetUi().Message(cancelled ? "Archiving was cancelled; no archive was written."
                                            : "Unable to write the archive " + *archive + ".\n" + error,
                                  "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return;
    }
    if (!missing.empty()) {
        std::string text = "The archive was written without these files, which could not be found:";
        for (const std::string& file : missing)
            text += "\n" + file;
        platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Warning);
    }
}

bool CQNL4App::InitInstance() {
    wxSetAssertHandler(AssertToStderr);
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    platform::SetUi(&ui);
    platform::InstallTurnWaitWindow();
    // A termination request closes the program as the user would, without questions, so the
    // preferences are still written. Start-up's own windows end
    // too; the program then closes from its main loop.
    platform::InstallTerminationHandling([this] {
        CQNL4WxDoc::DiscardChangesOnClose = true;
        if (mainFrame)
            mainFrame->Close(true);
        else
            ExitMainLoop();
    });
    // New themes, overlays and legends take their styles from the user's preferences.
    SetDocumentSettings(this);
    InstallRunSheetOpener([this](int topic) { ShowHelpTopic(topic); });
    // The travel-time pages save the drawn shapes as their ignitions.
    GetRunSetupHooks().saveShapes = [](CQNL4Doc& doc, const std::string& path, std::string* failure) {
        return SaveShapesToShapefile(doc, path, toolmode::Identify, failure);
    };
    InstallInputFileEditors(*this);

    if (!FoldersGiven)
        Folders = DefaultStartupFolders();
    ApplyStartupFolders(*this, Folders);
    SetDownloadToolFolder(Folders.ProgramFolder);
    // Saves and extractions note each private folder they make in the user's record: what a kill
    // left of them is finished or cleared before anything reads those folders. Putting that on disk
    // goes on behind the window (a save or an open in such a folder finishes it first itself).
    platform::FinishRecordedSaves(true);
    if (ShowSplash)
        ShowSplashPicture();

    ProbeOpenGL();
    ConfigureGdal(Folders);

    NumberPreferenceRecords();
    BackgroundColor = [] {
        const wxColour colour = wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE);
        return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
    }();
    LoadBackgroundImage = [this](const std::string& path) { LoadBackgroundPicture(path); };
    LoadConfigFile(0);
    PreferencesRead = true;
    InstallAppDialogHooks();
    InstallLandscapeEditor(LcpRuleLayout, [this](int topic) { ShowHelpTopic(topic); });
    InstallGenerateLcpDialog([this](const std::string& path) { OpenLandscapeInNewDocument(path); });
    InstallPreferencesPages();
    InstallCritiqueCharts();
    GetDocDialogHooks().NextTempJpgName = [this] { return Services.GetNextTempJpgName(); };
    InstallLegendWindows(
        {&ColorRamps, &PredefinedLegends, &PredefinedWVLegends, [this](int topic) { ShowHelpTopic(topic); }});
    // "Save As" under a picture extension saves what the map view shows.
    GetDocDialogHooks().MapPicture = [](CQNL4Doc& document) -> const RgbImage* {
        const auto* view = dynamic_cast<CMapView*>(document.GetMapView());
        return view && !view->MapImage.IsNull() ? &view->MapImage : nullptr;
    };
    // "3D Window": one per document, while the start-up probe found OpenGL.
    GetDocDialogHooks().Show3DWindow = [this](CQNL4Doc& document) {
        if (!Enable3D)
            return;
        Window3DServices services;
        services.VectorExaggeration = &VectorExaggeration;
        services.ShowHelpTopic = [this](int topic) { ShowHelpTopic(topic); };
        ::Show3DWindow(document, GetTopWindow(), services);
    };
    // A deleted grid theme leaves no item under any area's Themes group.
    GetDocDialogHooks().DeleteAreaThemeItems = [](CQNL4Doc& document, const CTheme* theme) {
        if (auto* view = dynamic_cast<CQNL4View*>(document.GetTreeView()))
            view->Tree().DeleteAreaThemeItems(theme);
    };
    // New and copied runs: their item is scrolled into view (a copy's also selected).
    GetDocDialogHooks().ShowTreeItem = [](CQNL4Doc& document, TreeItemHandle item, bool select) {
        if (auto* view = dynamic_cast<CQNL4View*>(document.GetTreeView())) {
            view->EnsureVisible(wxTreeItemId(item));
            if (select)
                view->SelectItem(wxTreeItemId(item));
        }
    };
    // Projects open and save through the project file with the zip progress window.
    InstallProgressDialog();
    CQNL4WxDoc::ProjectReader = [](CQNL4Doc& document, const std::string& path) {
        CZipProgressData progress;
        return LoadProject(document, path, &progress);
    };
    CQNL4WxDoc::ProjectWriter = [](CQNL4Doc& document, const std::string& path) {
        CZipProgressData progress;
        return SaveProject(document, path, &progress);
    };
    ProjectFileHooks::OpenLegendWindow = [](CQNL4Doc& document) {
        if (const auto& toggle = GetDocDialogHooks().ToggleLegendWindow; toggle && !document.LegendDialog)
            toggle(document);
    };
    RegisterDocCommand(doccmd::SaveAndArchive,
                       [this](DocCommandContext& context) { SaveAndArchiveProject(context.Doc); });
    ReadHelpBaseUrl();
    ReadLayouts();
    // A FIFO or a folder named like a settings file is the user's: said once, and left alone.
    if (const std::string notice = SettingsFilesNotice(); !notice.empty())
        platform::GetUi().Message(notice, "Quenlor6", platform::MsgButtons::Ok, platform::MsgIcon::Warning);

    // Only the first instance removes old grid files: a second one would delete files the
    // first is still using.
    instanceChecker = std::make_unique<wxSingleInstanceChecker>();
    if (instanceChecker->Create(InstanceLockName, wxString::FromUTF8(AppFolder)) &&
        !instanceChecker->IsAnotherRunning()) {
        DeleteWorkGrids(TempFolder);
        FirstInstance = true;
    }

    LoadPictures();
    platform::SetReorderPictureFolder(PicturePath("reorder"));

    docManager = std::make_unique<CQNL4DocManager>();
    recentFiles = std::make_unique<wxFileConfig>(
        "Quenlor6", wxEmptyString, wxString::FromUTF8(platform::JoinPath(AppFolder, RecentFilesName)),
        wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    docManager->FileHistoryLoad(*recentFiles);
    // What a save killed midway left beside the recent projects is finished or cleared away.
    if (wxFileHistory* history = docManager->GetFileHistory())
        for (size_t i = 0; i < history->GetCount(); ++i) {
            const std::string folder =
                platform::GetFolder(std::string(history->GetHistoryFile(i).utf8_str()));
            if (!folder.empty() && platform::FolderExists(folder))
                platform::FinishInterruptedSaves(folder);
        }
    new wxDocTemplate(docManager.get(), "Quenlor Project Files (*.qnl)", "*.qnl", wxEmptyString, "qnl",
                      "Quenlor.Document", "Quenlor Project", CLASSINFO(CQNL4WxDoc), CLASSINFO(CQNL4WxView));
    if (docManager->GetTemplates().empty())
        return Fail();

    auto* frame = new CMainFrame(docManager.get());
    mainFrame = frame;
    if (!frame->OnCreate())
        return Fail();
    SetTopWindow(frame);
    frame->Show(true);

    // Kept by its whole path: the project saved later names its landscape so, and opens from any
    // folder.
    const std::string commandLineFile =
        argc > 1 ? platform::AbsolutePath(std::string(argv[1].utf8_str())) : std::string();
    bool opened = !commandLineFile.empty() && ProcessCommandLineFile(commandLineFile);
    // A file that could not be opened has had its message; the user goes on with a new project.
    if (!opened)
        opened = docManager->CreateDocument(wxString(), wxDOC_NEW) != nullptr;
    if (splashWindow) {
        splashWindow->Destroy();
        splashWindow = nullptr;
    }
    if (!opened)
        return Fail();
    frame->Raise();
    frame->UpdateFrameState();
    return true;
}

int CQNL4App::ExitInstance() {
    if (exitDone)
        return 0;
    exitDone = true;
    // Run texts handed to the desktop's viewer are ours to remove, once nobody reads them.
    RemoveRunTextFiles();
    // Nothing was read before an early failure: writing then would put defaults over the
    // user's preferences.
    if (PreferencesRead) {
        std::string failures;
        if (!WriteSettingsFilesAtExit(failures)) {
            const std::string text = "Unable to save the preferences.\n" + failures;
            // A termination request has no user to answer a box: the reason goes to the log.
            if (CQNL4WxDoc::DiscardChangesOnClose)
                std::fprintf(stderr, "Quenlor6: %s\n", text.c_str());
            else
                platform::GetUi().Message(text, "Quenlor6", platform::MsgButtons::Ok,
                                          platform::MsgIcon::Error);
        }
    }
    if (docManager && recentFiles) {
        docManager->FileHistorySave(*recentFiles);
        recentFiles->Flush();
    }
    FreePreferenceLists();
    instanceChecker.reset();
    docManager.reset();
    platform::EndTerminationHandling();
    platform::SetUi(nullptr);
    ShutDownGdal();
    return 0;
}

int CQNL4App::ConvertWtrWndToWxs(const std::string& weatherPath, const std::string& windPath,
                                 const std::string& outputPath, CRun* run) {
    return ConvertRunWeatherFiles(weatherPath, windPath, outputPath, run);
}

CQNL4Doc* CQNL4App::GetActiveDocument() const {
    CQNL4WxDoc* project = mainFrame ? mainFrame->GetActiveProject() : nullptr;
    return project ? &project->Doc() : nullptr;
}

void CQNL4App::OpenLandscapeInNewDocument(const std::string& path) {
    if (!docManager)
        return;
    auto* doc = dynamic_cast<CQNL4WxDoc*>(docManager->CreateDocument(wxString(), wxDOC_NEW));
    // The new project holds only what the file gives again: nothing to save yet, so closing it
    // asks no question. A landscape opened into a project the user has made marks it changed.
    if (doc && doc->Doc().LoadLandscape(path) == 0)
        doc->Modify(false);
}

bool CQNL4App::ProcessCommandLineFile(const std::string& path) {
    switch (ClassifyCommandLineFile(path)) {
    case CommandLineFile::None:
        return docManager && docManager->CreateDocument(wxString(), wxDOC_NEW) != nullptr;
    case CommandLineFile::Landscape:
        OpenLandscapeInNewDocument(path);
        return true;
    case CommandLineFile::Project:
        break;
    }
    return OpenProjectFile(path);
}

bool CQNL4App::OpenProjectFile(const std::string& path) {
    if (!docManager)
        return false;
    // The document manager only logs a file no template takes.
    if (!docManager->FindTemplateForPath(wxString::FromUTF8(path))) {
        std::string text = "The file:\n" + path + "\nis not a Quenlor project file.";
        if (ClassifyCommandLineFile(path) == CommandLineFile::Landscape)
            text += LandscapeOpensHereText;
        platform::GetUi().Message(text, "Quenlor 6", platform::MsgButtons::Ok, platform::MsgIcon::Error);
        return false;
    }
    return docManager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT) != nullptr;
}
