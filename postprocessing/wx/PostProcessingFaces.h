#pragma once

// Lets DoModal show the modal dialogs of post-processing through their faces.
void RegisterPostProcessingFaces();
