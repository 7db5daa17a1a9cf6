/*
 * Turns a landscape document, or one analysis area of it, into ready-formatted texts for a
 * properties dialog. Cell sizes and latitude come from the document header in both cases, while
 * bounds, cell counts and caption follow the area when one is given. With no landscape loaded the
 * function returns before it reads the header, so the number texts stay empty.
 */
#include "Quenlor6/settings/ProjectPropertyRules.h"

#include "Quenlor6/document/QNL4Doc.h"
#include "Quenlor6/document/WorkArea.h"
#include "platform/core/CFormat.h"

using platform::Format;

ProjectPropertyTexts MakeProjectPropertyTexts(const CQNL4Doc& document, const CQuenlor2WorkArea* area) {
    ProjectPropertyTexts texts;
    texts.LandscapeFile = document.LandscapeFile;
    if (!document.LandscapeLoaded)
        return texts;
    const CHeaderData& header = document.Header;
    texts.CellResX = Format("%.0f", header.CellWidth);
    texts.CellResY = Format("%.0f", header.CellHeight);
    texts.Latitude = Format("%ld", static_cast<long>(header.Latitude));
    double east, north, south, west;
    long columns, rows;
    if (area) {
        east = area->East;
        north = area->North;
        south = area->South;
        west = area->West;
        // A missing rectangle counts as {0, 0, 1, 1}: two by two.
        const CThemeRect rect = area->GetThemeRect(area->GetThemeByType(3));
        // Both bounds are inclusive, hence the + 1: columns 10 to 19 make 10 cells.
        columns = static_cast<long>(rect.lastColumn) - rect.firstColumn + 1;
        rows = static_cast<long>(rect.lastRow) - rect.firstRow + 1;
        texts.Caption = area->Name;
    } else {
        east = header.EastEdge;
        north = header.NorthEdge;
        south = header.SouthEdge;
        west = header.WestEdge;
        columns = static_cast<long>(header.Columns);
        rows = static_cast<long>(header.Rows);
        texts.Caption = document.GetTitle();
    }
    texts.NumCellsEast = Format("%ld", columns);
    texts.NumCellsNorth = Format("%ld", rows);
    texts.UtmEast = Format("%.6f", east);
    texts.UtmNorth = Format("%.6f", north);
    texts.UtmSouth = Format("%.6f", south);
    texts.UtmWest = Format("%.6f", west);
    return texts;
}
