#pragma once

// Lets DoModal show the small dialogs of the shell through their faces.
void RegisterShellDialogFaces();
