#pragma once
// "Import Run": a run re-created from a run log or an engine inputs file in the active area.

#include <string>

class CQNL4Doc;
class CRun;

// Imports the file into the document's active area and opens the run's sheet; the new run, or
// null after the message of the failure.
CRun* ImportRunFromFile(CQNL4Doc& document, const std::string& path);
// The command: picks the file, then imports it.
void OnImportRun(CQNL4Doc& document);
