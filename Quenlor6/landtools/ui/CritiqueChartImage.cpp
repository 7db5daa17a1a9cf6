/*
 * Draws a histogram chart into an off-screen bitmap and saves it under the given path; the install
 * function passes this drawing function to the critique code as its chart maker.
 */
#include "Quenlor6/landtools/ui/CritiqueChartImage.h"

#include "Quenlor6/themes/ui/WxDcCanvas.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

bool MakeHistogramChartImage(const std::string& path, const HistogramChart& chart, int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    wxBitmap bitmap(width, height, 24);
    if (!bitmap.IsOk())
        return false;
    {
        wxMemoryDC dc(bitmap);
        if (!dc.IsOk())
            return false;
        WxDcCanvas canvas(dc);
        DrawHistogramChart(canvas, chart, width, height);
        // The bitmap is released from the DC before it is converted, since its pixels may not be
        // readable while it is selected.
        dc.SelectObject(wxNullBitmap);
    }
    wxImage image = bitmap.ConvertToImage();
    const wxString extension = wxFileName(wxString::FromUTF8(path)).GetExt().Lower();
    // JPEG is the fallback: "a.PNG" is lower-cased and gives PNG, while a name without an
    // extension gives JPEG.
    wxBitmapType type = wxBITMAP_TYPE_JPEG;
    if (extension == "png")
        type = wxBITMAP_TYPE_PNG;
    else if (extension == "bmp")
        type = wxBITMAP_TYPE_BMP;
    image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    wxLogNull quiet;
    return image.SaveFile(wxString::FromUTF8(path), type);
}

void InstallCritiqueCharts() {
    SetChartImageMaker(MakeHistogramChartImage);
}
