#pragma once
// The Back/Forward history of the document's map views (CQNL4Doc::ViewHistory), stepped through
// like a browser's: a new view drops the views Forward could still reach.

#include "Quenlor6/document/DocTypes.h"

class CQNL4Doc;

// Records a view after a zoom, full view, scroll end or pan end.
void PushViewState(CQNL4Doc& document, const ViewState& state);

// "Bac&k" and "For&ward" are enabled while these hold.
bool CanGoBack(const CQNL4Doc& document);
bool CanGoForward(const CQNL4Doc& document);

// Moves the current entry; the state to restore (a copy), or false when nothing moved.
bool StepBack(CQNL4Doc& document, ViewState& state);
bool StepForward(CQNL4Doc& document, ViewState& state);
