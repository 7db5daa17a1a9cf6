#pragma once
// Installs the input-file editors as the run set-up's editors: the text-file editor, the
// weather-stream editor (with the application's record colours and grid layouts) and the
// record-date dialog.

class AppSettings;

void InstallInputFileEditors(AppSettings& settings);
