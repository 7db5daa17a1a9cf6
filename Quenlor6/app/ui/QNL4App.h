#pragma once
// The application object of the main program: start-up and shut-down, and the holder of the
// application-wide state (settings, services, cursors, menu bitmaps, background picture).

#include "Quenlor6/app/ui/MainFrame.h"
#include "Quenlor6/app/ui/StartupRules.h"
#include "Quenlor6/settings/AppServices.h"
#include "Quenlor6/settings/AppSettings.h"
#include "platform/wx/WxUi.h"

#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/docview.h>
#include <wx/image.h>
#include <wx/weakref.h>

class CQNL4Doc;
class CRun;
class wxSingleInstanceChecker;
class wxFileConfig;

// Keeps ten recent files in a menu-id range of our own.
class CQNL4DocManager : public wxDocManager {
public:
    CQNL4DocManager();
    wxFileHistory* OnCreateFileHistory() override;
    wxString MakeNewDocumentName() override;

private:
    int newDocumentCount = 0;
};

class CQNL4App : public wxApp, public AppSettings {
public:
    CQNL4App();
    ~CQNL4App() override;

    bool OnInit() override;
    int OnExit() override;
    // An exception that reached the event loop: reported, and the program goes on with its
    // projects open.
    bool OnExceptionInMainLoop() override;

    bool InitInstance();
    int ExitInstance();

    // Start-up may be given other folders (tests); by default the user's folders are used.
    StartupFolders Folders;
    bool FoldersGiven = false;
    // False in tests: no splash, no pause.
    bool ShowSplash = true;

    AppServices Services{*this};
    int Enable3D = 0;
    int GLMajor = 0;
    int GLMinor = 0;
    wxImage BackgroundImage;
    wxCursor MeasureCursor, ShapeCursor, ZoomInCursor, ZoomOutCursor, PanCursor;
    wxBitmap OpenBitmap, CopyBitmap, ClearBitmap, EditBitmap, NewBitmap, BlankBitmap;
    bool FirstInstance = false;
    // Set once the preferences were read: only then are they written back at exit.
    bool PreferencesRead = false;

    CMainFrame* GetMainFrame() const { return mainFrame.get(); }
    CQNL4DocManager* GetDocManager() const { return docManager.get(); }
    // The document of the active child frame, or null.
    CQNL4Doc* GetActiveDocument() const;
    // "Save and Archive...": saves the project, then packs it with every file it refers to.
    void SaveAndArchiveProject(CQNL4Doc& document);

    // A new empty project, then the landscape opened into it; nothing reported here.
    void OpenLandscapeInNewDocument(const std::string& path);
    // Named on the command line: a landscape into a new project, else a project file.
    bool ProcessCommandLineFile(const std::string& path);
    // A project file into a new project window; a file of another kind is refused with a message.
    bool OpenProjectFile(const std::string& path);

    void ShowHelpTopic(int topic) const { Services.ShowHelpTopic(topic); }
    // Daily weather and wind files to a weather stream; with a run its conditioning period moves
    // to the stream's year. The number of hourly records, 0 on failure.
    int ConvertWtrWndToWxs(const std::string& weatherPath, const std::string& windPath,
                           const std::string& outputPath, CRun* run);
    // Picture file under the data folder's "pictures" folder.
    std::string PicturePath(const std::string& name) const;

private:
    void LoadPictures();
    void LoadBackgroundPicture(const std::string& path);
    void ProbeOpenGL();
    bool ShowSplashPicture();

    bool Fail();

    wxWeakRef<CMainFrame> mainFrame;
    std::unique_ptr<wxSingleInstanceChecker> instanceChecker;
    std::unique_ptr<wxFileConfig> recentFiles;
    platform::WxUi ui{[this]() -> wxWindow* { return mainFrame.get(); }};
    // Weak: the splash closes itself after its display time, which a long open can outlast.
    wxWeakRef<wxWindow> splashWindow;
    bool exitDone = false;
    // Last: closing its documents asks through the Ui and reads the settings and services, so
    // everything above outlives it whatever way the application object goes.
    std::unique_ptr<CQNL4DocManager> docManager;
};

wxDECLARE_APP(CQNL4App);
