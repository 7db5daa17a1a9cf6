#pragma once
// The project document's command map without a toolkit: every command's identifier, menu text and
// prompt, where it stands, what runs after its work, and the rule that enables or ticks it in the
// main menu and the toolbar. The wx side builds its menus and binds its handlers from this table.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

class CQNL4Doc;

namespace doccmd {
// Landscape, theme and analysis-area commands of the main menu.
inline constexpr int OpenLandscape = 32817;
inline constexpr int EditLandscape = 32967;
inline constexpr int ReloadLandscape = 32968;
inline constexpr int SaveLandscape = 32970;
inline constexpr int LandscapeProperties = 32896;
inline constexpr int NewGridTheme = 32818;
inline constexpr int NewVectorTheme = 32820;
inline constexpr int ArrangeVectorThemes = 32865;
inline constexpr int Contour = 32816;
inline constexpr int NewAnalysisArea = 32774;
inline constexpr int NewQuenlorRun = 32779;
inline constexpr int NewVantrelRun = 32964;
inline constexpr int NewSpatialZelomRun = 33040;
inline constexpr int ImportRun = 32973;
inline constexpr int CritiquePdf = 32946;
inline constexpr int CritiqueHtml = 32947;
// View, options, utilities and file commands.
inline constexpr int ViewLegend = 32793;
inline constexpr int FullView = 32780;
inline constexpr int ZoomIn = 32771;
inline constexpr int ZoomOut = 32772;
inline constexpr int ZoomFactor10 = 32781;
inline constexpr int ZoomFactor20 = 32782;
inline constexpr int ZoomFactor30 = 32783;
inline constexpr int ZoomFactor40 = 32784;
inline constexpr int ZoomFactor50 = 32785;
inline constexpr int View3D = 32899;
inline constexpr int Back = 32980;
inline constexpr int Forward = 32981;
inline constexpr int SaveShapes = 32928;
inline constexpr int ClearShapes = 32929;
inline constexpr int DeleteCurrentShape = 32930;
inline constexpr int DeleteLastShape = 32931;
inline constexpr int PointerZoomIn = 32858;
inline constexpr int PointerZoomOut = 32859;
inline constexpr int PointerPan = 32860;
inline constexpr int CreatePoints = 32975;
inline constexpr int CreateLines = 32976;
inline constexpr int CreatePolygons = 32974;
inline constexpr int PointerIdentify = 32861;
inline constexpr int Measure = 33036;
inline constexpr int Skyfetch = 33105;
inline constexpr int SaveAndArchive = 32882;
// Commands of the project tree's context menu only.
inline constexpr int ProjectProperties = 32798;
inline constexpr int AreaProperties = 32803;
inline constexpr int DeleteArea = 32801;
inline constexpr int CreateLandscape = 32954;
inline constexpr int CreateLandscapeKmz = 32961;
inline constexpr int DeleteAllRuns = 32805;
inline constexpr int DeleteRun = 32807;
inline constexpr int RunProperties = 32808;
inline constexpr int CopyRun = 32956;
inline constexpr int RunKmz = 32959;
inline constexpr int RunRastersToGeoTiff = 33092;
inline constexpr int SaveThemeAs = 32835;
inline constexpr int SaveOutputAs = 32833;
inline constexpr int LandscapeThemeProperties = 32810;
inline constexpr int GridThemeProperties = 32824;
inline constexpr int OutputThemeProperties = 32832;
inline constexpr int ThemeStatistics = 32938;
inline constexpr int ContourOutput = 32830;
inline constexpr int DeleteAllGridThemes = 32819;
inline constexpr int DeleteAllVectorThemes = 32821;
inline constexpr int DeleteGridTheme = 32823;
inline constexpr int DeleteVectorTheme = 32826;
inline constexpr int SaveVectorThemeAs = 32932;
inline constexpr int VectorBringToTop = 32862;
inline constexpr int CreateRasterTheme = 32951;
inline constexpr int VectorThemeProperties = 32827;
inline constexpr int DeleteAllContours = 32840;
inline constexpr int DeleteContour = 32844;
inline constexpr int SaveContourAs = 32849;
inline constexpr int ContourBringToTop = 32864;
inline constexpr int ContourProperties = 32846;
inline constexpr int NewWindVectorTheme = 32913;
inline constexpr int DeleteAllWindVectors = 32916;
inline constexpr int DeleteWindVectorTheme = 32918;
inline constexpr int SaveWindVectorsAs = 32934;
inline constexpr int SaveWindSourceGridsAs = 32966;
inline constexpr int WindVectorProperties = 32920;
inline constexpr int SaveTextAs = 104;
inline constexpr int OpenText = 105;
// The map view's context menu only, and one without a menu.
inline constexpr int PointAttributes = 32836;
inline constexpr int MapContour = 32850;
inline constexpr int ToggleContour = 32842;

// Items of the tree's pop-ups that are not document commands.
inline constexpr int FileSave = 57603;
inline constexpr int WindVectorBringToTop = 32919; // served like 32862 and 32864
inline constexpr int AreaThemesItem = 32936;       // no handler; the item is greyed
inline constexpr int HelpProject = 32866;
inline constexpr int HelpLandscape = 32886;
inline constexpr int HelpAnalysisAreas = 32868;
inline constexpr int HelpArea = 32869;
inline constexpr int HelpRuns = 32870;
inline constexpr int HelpRun = 32871;
inline constexpr int HelpLandscapeTheme = 32867;
inline constexpr int HelpGridThemes = 32887;
inline constexpr int HelpVectorThemes = 32888;
inline constexpr int HelpGridTheme = 32873;
inline constexpr int HelpVectorTheme = 32922;
inline constexpr int HelpOutputTheme = 32877;
inline constexpr int HelpContours = 32889;
inline constexpr int HelpContour = 32878;
inline constexpr int HelpWindVectors = 32917;
inline constexpr int HelpWindVectorTheme = 32921;
inline constexpr int HelpTextOutput = 32957;
} // namespace doccmd

// Where a command stands.
enum CommandPlace : unsigned {
    PlaceMainMenu = 1,
    PlaceToolbar = 2,
    PlaceTree = 4,
    PlaceMapMenu = 8,
    PlaceShapeMenu = 16,
};

// What a handler does after its work, in order.
enum class AfterStep {
    Views0,   // all views updated with hint 0
    Views1,   // hint 1 (a legend changed)
    Map,      // only the map view re-renders
    Modified, // the document is marked modified
    Legend,   // the legend window is rebuilt when it exists
    Points,   // the point-attributes window is rebuilt when it exists
};

// When the steps run, or who runs them when the work is done elsewhere.
enum class AfterKind {
    None,
    Always,         // after the work
    OnOk,           // after the dialog closed with OK
    OnSuccess,      // after the work succeeded
    PerItem,        // once per theme added
    MapRepaint,     // the map window is invalidated
    MeasureRepaint, // the measure window is repainted
    ViewHistory,    // the map view records the new view
    Delegated,      // the code doing the work updates what it changed
};

// The rule of the main menu and the toolbar.
enum class UpdateRule {
    None,                // enabled whenever a document is active
    NoLandscape,         // enabled while no landscape is open
    Landscape,           // enabled while a landscape is open
    LandscapeModified,   // enabled while the landscape was edited in memory
    DrawOrder,           // enabled while the draw order holds an item
    VisibleThemeAndArea, // enabled while a theme is visible and an area active
    ActiveArea,          // enabled while an area is active
    Legend,              // enabled with area and theme; ticked while the legend window shows
    VisibleTheme,        // enabled while a theme is visible
    ZoomFactor,          // ticked at the command's factor
    View3D,              // enabled with 3-D support and a landscape
    Back,                // enabled while there is an earlier view
    Forward,             // enabled while there is a later view
    HasShapes,           // enabled while a shape is completed
    HasAnyShape,         // enabled while a shape is completed or being drawn
    HasCurrentShape,     // enabled while a shape is being drawn
    ModeTick,            // ticked in the command's pointer mode
    LandscapeModeTick,   // enabled with a landscape; ticked in the command's pointer mode
    MeasureTick,         // enabled with a landscape; ticked in modes 7 and 8
    Always,              // always enabled
};

struct DocCommandInfo {
    int Id = 0;
    const char* MenuText = "";
    const char* Prompt = ""; // status-bar text, a line break, the tooltip
    unsigned Places = 0;
    const char* MainPopup = ""; // main-menu pop-up path, e.g. "Options/Pointer Mode"
    std::vector<int> TreeKinds; // tree pop-ups that carry it
    AfterKind After = AfterKind::None;
    std::vector<AfterStep> Steps;
    UpdateRule Rule = UpdateRule::None;
    double Parameter = 0; // the zoom factor or the pointer mode of the rule
};

// All 84 commands of the document, main menu first, then the tree's, then the map's.
const std::vector<DocCommandInfo>& DocCommandTable();
const DocCommandInfo* FindDocCommand(int id);
// The status-bar line and the tooltip of a prompt.
std::string PromptStatusText(const DocCommandInfo& info);
std::string PromptTooltip(const DocCommandInfo& info);

// What the rules read of the document and its windows.
struct DocCommandState {
    bool DocumentActive = true;
    bool LandscapeLoaded = false;
    bool LandscapeModified = false;
    bool HasActiveArea = false;
    bool HasVisibleTheme = false;
    double ZoomFactor = 1.1;
    bool LegendShown = false;
    bool Enable3D = false;
    bool CanGoBack = false;
    bool CanGoForward = false;
    int ShapeCount = 0;
    size_t CurrentShapePoints = 0;
    size_t DrawOrderItems = 0;
    int ToolMode = 3;
};
DocCommandState MakeDocCommandState(const CQNL4Doc& doc, int toolMode, bool legendShown, bool enable3D);

struct CommandUpdate {
    bool SetsEnabled = false;
    bool Enabled = true;
    bool SetsCheck = false;
    bool Checked = false;
};
// A command without a rule, or not in the table, is enabled while a document is active.
CommandUpdate GetCommandUpdate(int id, const DocCommandState& state);

// Runs the steps in their order.
void RunAfterSteps(CQNL4Doc& doc, std::span<const AfterStep> steps);

// The Yes/No question of the delete commands, captioned "Quenlor6"; true on Yes.
bool AskYesNo(const std::string& text);
