/*
 * Registers the faces of the two conversion dialogs, so their modal models are shown through these
 * wx faces.
 */
#include "postprocessing/wx/PostProcessingFaces.h"

#include "postprocessing/DlgConversionChannelProperties.h"
#include "postprocessing/DlgConversionOptions.h"
#include "postprocessing/wx/DlgConversionChannelPropertiesFace.h"
#include "postprocessing/wx/DlgConversionOptionsFace.h"
#include "ui/wx/ModalFace.h"

void RegisterPostProcessingFaces() {
  RegisterModalFace<CDlgConversionOptions, CDlgConversionOptionsFace>();
  RegisterModalFace<CDlgConversionChannelProperties, CDlgConversionChannelPropertiesFace>();
}
