#pragma once
// The project document: the landscape and its header, every grid theme, the overlays and their
// draw order, the analysis areas with their runs and legends, the user's shapes, the landscape
// edit rules, the Back/Forward history and the relief settings. A plain class: what it needs of
// views and windows goes through DocumentHost.

#include "Quenlor6/common/HeaderData.h"
#include "Quenlor6/document/DocTypes.h"
#include "Quenlor6/document/DocumentHost.h"
#include "Quenlor6/document/RgbImage.h"
#include "Quenlor6/themes/CellRect.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

class CTheme;
class CThemeLegendData;
class CQuenlor2WorkArea;
class CRun;
class CWVLegendData;
class LcpRule;
class ProjectArchive;

inline constexpr const char* NoLandscapeFileText = "No Landscape File";
inline constexpr const char* DefaultAreaName = "Entire Landscape (Default)";

class CQNL4Doc {
public:
    explicit CQNL4Doc(DocumentHost* host = nullptr);
    virtual ~CQNL4Doc();
    CQNL4Doc(const CQNL4Doc&) = delete;
    CQNL4Doc& operator=(const CQNL4Doc&) = delete;

    // Members, in the order the project code knows them.
    bool LoadingProject = false;
    CTheme* LandscapeThemes[10] = {};   // by layer type 0..9; the objects stand in GridThemes
    ModelessWindow* Dialog3D = nullptr; // deletes itself and clears this pointer
    ModelessWindow* LegendDialog = nullptr;
    double ZoomFactor = 1.1;
    std::vector<CQuenlor2WorkArea*> AnalysisAreas;   // owned
    std::vector<CTheme*> GridThemes;                 // owned: landscape bands first
    std::vector<CWindVectorTheme*> WindVectorThemes; // owned
    std::vector<CWVLegendData*> WindVectorLegends;   // owned
    std::vector<CVectorTheme*> VectorThemes;         // owned
    std::vector<CContourTheme*> ContourThemes;       // owned
    std::vector<CVectorThemeItem*> DrawOrder;        // items owned; the front is drawn last (on top)
    CQuenlor2WorkArea* ActiveArea = nullptr;
    ModelessWindow* PointDialog = nullptr;
    ModelessWindow* MeasureDialog = nullptr;
    std::string LandscapeFile = NoLandscapeFileText;
    CHeaderData Header;
    int BandCount = 0;
    int ReliefShading = 0;
    int ReliefAzimuth = 315;
    float ReliefIntensity = 0.5f;
    DocWindowPlacement TreePlacement;
    DocWindowPlacement LegendPlacement;
    DocWindowPlacement PointPlacement;
    DocWindowPlacement FramePlacement;
    std::vector<std::vector<dPoint>> Shapes; // completed user shapes
    int ShapeCount = 0;                      // entries of Shapes
    std::vector<dPoint> CurrentShape;
    std::vector<dPoint> MeasurePoints;
    std::string ShapesFile;
    bool ShapesFileCurrent = true;
    bool LandscapeLoaded = false;
    CTheme* VisibleTheme = nullptr;
    bool LandscapeModified = false;
    std::string Projection;          // WKT; empty or ["null"] means none. Kept whole, whatever its length.
    std::vector<LcpRule*> EditRules; // owned
    int ShapeType = 0;               // 4 points, 5 lines, 6 polygons, 0 before the first shape
    std::list<ViewState> ViewHistory;
    std::list<ViewState>::iterator ViewHistoryCurrent; // ViewHistory.end() for none
    bool LegacyWeatherConverted = false;
    // The project file this document was opened from when the open could not bring back all of
    // it: saving over that file asks first. Empty otherwise.
    std::string OpenedWithLossesFrom;
    // The map layout of the project file while no map view holds it.
    MapLayout SavedMapLayout;

    // Run outputs arriving from a worker are handed over under this lock.
    std::recursive_mutex& Lock() { return lock; }

    // Host and platform document.
    DocumentHost* GetHost() const { return host; }
    void SetHost(DocumentHost* newHost) { host = newHost; }
    void UpdateAllViews(int hint);
    void SetModifiedFlag(bool modified = true);
    bool IsModified() const;
    void SetTitle(const std::string& title);
    std::string GetTitle() const;
    // Renaming the project marks it modified.
    void RenameProject(const std::string& title);

    // Reads or writes the project file's lines (and the data zip named by the archive).
    void Serialize(ProjectArchive& ar);

    // Lifetime.
    int OnNewDocument();
    // Destroys the point-attributes and 3-D windows; the host then closes the frames.
    void OnCloseDocument();

    // Landscape loading. 0 / -1, and 1 / -1 for the readers.
    int BrowseAndLoadLandscape();
    int LoadLandscape(const std::string& path);
    int OpenLandscape(const std::string& path);
    int OpenLcpLandscape(const std::string& path);
    int OpenGeoTiffLandscape(const std::string& path);
    void ReloadGeoTiffLandscapeBands();

    // Landscape writers for the active area: true when the file was written; otherwise a message
    // was shown and any earlier file at the destination is unchanged.
    bool WriteLandscapeLcp(const std::string& path);
    bool CreateGeoTiffLandscape(const std::string& path); // every band from the landscape file
    bool SaveGeoTiffLandscape(const std::string& path);   // bands 1..8 from the themes
    // A run's raster outputs, fire-effects inputs first, in display units as one GeoTIFF.
    bool WriteRunOutputsGeoTiff(const CRun& run, const std::string& path);
    // The landscape critique of the active area; 1 when the file was written, else 0 (nothing
    // written there, or a partial file removed). imagePath names the chart picture file, removed
    // afterwards; chartWidths (tests) receives the width of each chart drawn.
    int WriteCritiquePdf(const std::string& path, const std::string& imagePath,
                         std::vector<int>* chartWidths = nullptr);
    int WriteCritiqueHtml(const std::string& path);
    // Re-reads the editable themes (fuel model, canopy cover, crown layers) from the file.
    void ReloadLandscape();
    // The read and size rectangles of the active area (see the writers).
    void GetLandscapeWindow(CellRect& readRect, CellRect& sizeRect) const;

    // Analysis areas. A refused area leaves the document unchanged.
    void CreateAnalysisArea(double north, double east, double south, double west, const std::string& name);
    // Renames an area and marks the document modified when the name changed.
    void RenameAnalysisArea(CQuenlor2WorkArea* area, const std::string& name);
    // Appends a grid theme and gives it a rectangle and a default legend in every area.
    void AddGridTheme(CTheme* theme);

    // Visible theme.
    CTheme* GetVisibleTheme() const { return VisibleTheme; }
    CTheme* GetDisplayedTheme() const { return VisibleTheme; }
    CTheme* SetVisibleTheme(CTheme* theme);
    // The first Fuel Model theme becomes visible (after its owner's deletion).
    void ShowFuelModelTheme();
    // Before a run goes: the Fuel Model theme replaces a visible output of the run.
    void OnRunDeleting(const CRun* run);

    // Deleting.
    void DeleteAnalysisArea(CQuenlor2WorkArea* area);
    void DeleteGridTheme(CTheme* theme);
    void DeleteVectorTheme(CVectorTheme* theme);
    void DeleteContourTheme(CContourTheme* theme);
    void DeleteWindVectorThemeAndLegend(CWindVectorTheme* theme);
    void DeleteWindVectorTheme(CWindVectorTheme* theme);
    void ClearMeasurePoints();

    // Wind-vector legends.
    CWVLegendData* CreateWindVectorLegend(CWindVectorTheme* theme);
    CWVLegendData* GetWindVectorLegend(const CWindVectorTheme* theme) const;

    // Overlays: 0 when the first draw-order item names the overlay, 1 when it names another, -1
    // when the order is empty or the item names none.
    int GetDrawIndex(const void* overlay) const;

    // Views and windows.
    TreeViewHost* GetTreeView() const;
    MapViewHost* GetMapView() const;
    void SetTreeItemText(TreeItemHandle item, const std::string& text);
    void RedrawMap();
    // The legend, point and 3-D windows rebuilt after themes, runs or areas went or cells changed.
    void RebuildProjectWindows();
    void RebuildLegendWindow();
    void UpdateMeasureDialog();

    // Lookups.
    bool IsLandscapeLoaded() const { return LandscapeLoaded; }
    bool HasProjection() const;
    CTheme* GetThemeByType(int layerType) const;
    void FindLandscapeCellSize(double& x, double& y) const;
    int16_t LookupLandscapeUnitCode(int layer) const;
    int GetDefaultWindGridResolution() const;
    static std::string MakeWxsPath(const std::string& path);
    // Position of a grid theme in GridThemes, -1 when absent.
    int GridThemeIndex(const CTheme* theme) const;

    // Map rendering.
    void RenderMap(RgbImage& image, double west, double north, double east, double south,
                   const ClientRect& clientRect);
    CThemeLegendData* GetVisibleThemeLegend() const;
    uint32_t ComputeReliefShade(uint32_t colour, int aspect) const;
    // Changes the relief settings; marks the document modified when anything changed.
    void SetReliefSettings(int shading, int azimuth, float intensity);

    // Landscape edit rules.
    int TestLandscapeEditRule(LcpRule* rule);
    // Cells set; -1 when the rule cannot be applied (a message says why).
    int ApplyLandscapeEditRule(LcpRule* rule);
    static std::vector<LcpRule*> CopyLandscapeEditRules(const std::vector<LcpRule*>& rules);
    static void FreeLandscapeEditRules(std::vector<LcpRule*>& rules);

    // A run's overlay leaves the document before the run deletes it: its draw-order items, its
    // wind-vector legend and the edit-rule clauses that name it.
    void ReleaseRunOverlay(const void* overlay);
    void RemoveDrawOrderItems(const void* overlay);

private:
    DocumentHost* host;
    bool modifiedFlag = false;
    std::string title;
    std::recursive_mutex lock;
};
