#pragma once
// The overlays a run holds as inputs: rebuilt for a copied run from the copied file names, and
// hidden for every other run before a run is launched.

class CQNL4Doc;
class CRun;

// For each input vector theme the source holds (travel-time ignitions and barriers, treatment
// ignitions, fire-growth ignitions and barriers): a theme read from the copy's file, with the
// source's visibility and style, appended to the draw order; then the ideal-landscape and
// fire-effects inputs the copy's settings name.
void BuildCopiedRunInputThemes(CQNL4Doc& document, const CRun& source, CRun& copy);

// Clears the visible flag of every overlay of every run except the given one. Nothing is redrawn.
void ClearOtherRunsDisplayFlags(CQNL4Doc& document, const CRun* run);
