#pragma once
// Boxes know their true borders only once the toolkit has placed them, so a page measured before it
// was shown may need more room once it is. After a page of a book is placed, its window grows
// (never shrinks, as far as the screen allows, staying on the screen) until the page shows whole.

class wxBookCtrlBase;
class wxTopLevelWindow;
class wxWindow;

void GrowWhenPagePlaced(wxTopLevelWindow* window, wxBookCtrlBase* book, wxWindow* page);

// Grows the window for the page as it measures now.
void GrowForPage(wxTopLevelWindow* window, wxBookCtrlBase* book, wxWindow* page);

// Shrinks a window larger than the work area of its screen (the screen less panels and docks) to
// it, and places the window inside it: centred before it is first shown, moved in afterwards.
void FitToWorkArea(wxTopLevelWindow* window);
