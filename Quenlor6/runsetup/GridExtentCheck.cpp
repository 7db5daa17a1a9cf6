/*
 * Opens a wind grid through GDAL, works out its four edges from the geotransform and the raster
 * size, and compares them with the run's analysis area. A side that falls short by more than the
 * tolerance refuses the grid with a message, while a run without an area accepts any grid that
 * opens.
 */
#include "Quenlor6/runsetup/GridExtentCheck.h"

#include "Quenlor6/document/WorkArea.h"
#include "Quenlor6/runs/Run.h"
#include "Quenlor6/themes/Theme.h"
#include "engines/inputs/GeoTiffCells.h"
#include "platform/core/CFormat.h"
#include "platform/core/Ui.h"

#include <cmath>
#include <gdal_priv.h>
#include <memory>

namespace {} // namespace

bool CheckGridExtent(const std::string& path, const CRun& run) {
    GDALDatasetUniquePtr dataset(quenlor::OpenRasterWith(path, quenlor::GridDrivers));
    if (!dataset) {
        platform::GetUi().Message(platform::Format("Error opening %s", path.c_str()));
        return false;
    }
    double transform[6] = {};
    if (dataset->GetGeoTransform(transform) != CE_None)
        return true;
    const double gridWest = transform[0];
    const double gridNorth = transform[3];
    // The cell height is usually negative in a geotransform, hence fabs. A west edge of 1000 with
    // 50 columns of 30 gives an east edge of 2500.
    const double gridEast = gridWest + dataset->GetRasterXSize() * std::fabs(transform[1]);
    const double gridSouth = gridNorth - dataset->GetRasterYSize() * std::fabs(transform[5]);

    const CQuenlor2WorkArea* area = run.analysisArea;
    if (!area)
        return true;
    // Without a theme of type 3 the tolerance stays 0. With cells 30 wide, a grid may stop 15
    // short on a side.
    double tolerance = 0;
    if (const CTheme* fuel = area->GetThemeByType(3))
        tolerance = fuel->CellWidth / 2.0;
    if (gridEast < area->East - tolerance || gridWest > area->West + tolerance ||
        gridSouth > area->South + tolerance || gridNorth < area->North - tolerance) {
        // Closes the grid file before the message goes up.
        dataset.reset();
        platform::GetUi().Message(platform::Format(
            "Error: Grid extent less than analysis area extent\nAnalysis North: %.2lf, Grid North %2f\n"
            "Analysis South %.2f, Grid South %2f\nAnalysis East %.2f, Grid East %2f\n"
            "Analysis West %.2f Grid West %2f\n",
            area->North, gridNorth, area->South, gridSouth, area->East, gridEast, area->West, gridWest));
        return false;
    }
    return true;
}
