#pragma once
// "&Critique PDF" (32946) and "Critique &HTML" (32947): the landscape critique of the active area
// written to a file the user chooses and opened with the desktop. The report goes to a temporary
// file beside the target that replaces it only when complete, so a failure leaves the user's file.

class CQNL4Doc;

// True when a report was written and handed to the desktop.
bool OnCritiquePdf(CQNL4Doc& document);
bool OnCritiqueHtml(CQNL4Doc& document);
