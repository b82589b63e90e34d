#pragma once

// Lets DoModal show the dialogs of this folder through their faces.
void RegisterAppFaces();
