/*
 * Stands in for the wx print framework: it sizes a page, gives the printout a DC that draws on a
 * cairo PDF surface, and makes the framework's calls in order, from OnPreparePrinting to
 * OnEndPrinting. A page counts once it is drawn and shown, and the count is returned only if cairo
 * reports no error after the file is finished.
 */
#include "platform/wx/PrintToFile.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/paper.h>

int PrintToPdfFile(wxPrintout& printout, const std::string& path, wxPaperSize paper) {
    wxSize tenthsMm = wxThePrintPaperDatabase ? wxThePrintPaperDatabase->GetSize(paper) : wxSize();
    if (tenthsMm.GetWidth() <= 0 || tenthsMm.GetHeight() <= 0)
        tenthsMm = wxSize(2159, 2794); // letter
    // The paper size is in tenths of a millimetre, 254 to the inch: letter's 2159 by 2794 becomes
    // 612 by 792 points.
    const double widthPt = tenthsMm.GetWidth() / 254.0 * 72.0;
    const double heightPt = tenthsMm.GetHeight() / 254.0 * 72.0;

    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), widthPt, heightPt);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return 0;
    }
    cairo_t* cr = cairo_create(surface);
    int printed = 0;
    {
        // The DC takes ownership of the context; the inner block ends both before the cairo_t they
        // draw on is destroyed.
        wxGraphicsContext* context =
            wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
        wxGCDC dc(context);
        const int width = static_cast<int>(widthPt);
        const int height = static_cast<int>(heightPt);
        printout.SetDC(&dc);
        printout.SetPPIScreen(72, 72);
        printout.SetPPIPrinter(72, 72);
        printout.SetPageSizePixels(width, height);
        printout.SetPageSizeMM(tenthsMm.GetWidth() / 10, tenthsMm.GetHeight() / 10);
        printout.SetPaperRectPixels(wxRect(0, 0, width, height));
        printout.OnPreparePrinting();
        int minPage = 1, maxPage = 1, from = 1, to = 1;
        printout.GetPageInfo(&minPage, &maxPage, &from, &to);
        printout.OnBeginPrinting();
        if (printout.OnBeginDocument(minPage, maxPage)) {
            for (int page = minPage; page <= maxPage && printout.HasPage(page); ++page) {
                if (!printout.OnPrintPage(page))
                    break;
                context->Flush();
                cairo_surface_show_page(surface);
                ++printed;
            }
            printout.OnEndDocument();
        }
        printout.OnEndPrinting();
        printout.SetDC(nullptr);
    }
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    // Finishing writes out what is left of the file, so a full disk may show only in the status
    // read afterwards.
    cairo_surface_finish(surface);
    const bool written = drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written ? printed : 0;
}
