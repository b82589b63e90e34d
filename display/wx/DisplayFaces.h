#pragma once

// Lets DoModal show the modal dialogs of the spike display through their faces.
void RegisterDisplayFaces();
