#pragma once
// The window a save or an open shows while it waits for another program's commit in its folder.

namespace platform {

// Makes the record of saves show its waits in a small window with Cancel (from any thread).
void InstallTurnWaitWindow();

} // namespace platform
