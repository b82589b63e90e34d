/*
 * Registers the face that shows the parameters dialog modally.
 */
#include "display/wx/DisplayFaces.h"

#include "display/wx/DlgSpikeshowParamsFace.h"
#include "ui/wx/ModalFace.h"

void RegisterDisplayFaces() { RegisterModalFace<CDlgSpikeshowParams, CDlgSpikeshowParamsFace>(); }
