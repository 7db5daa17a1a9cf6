#pragma once
// Printing a printout into a PDF file without a printer or its dialog (print to file). The pages
// are drawn through cairo's PDF surface at 72 dots per inch.

#include <string>

#include <wx/cmndata.h>
#include <wx/prntbase.h>

// Returns the number of pages printed, 0 when the file could not be written.
int PrintToPdfFile(wxPrintout& printout, const std::string& path, wxPaperSize paper = wxPAPER_LETTER);
