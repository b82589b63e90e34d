#pragma once

// Lets DoModal show the modal dialogs of merging through their faces.
void RegisterMergingFaces();
