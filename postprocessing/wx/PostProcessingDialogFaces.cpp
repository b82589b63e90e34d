/*
 * Registers the wx faces of the conversion options and conversion channel properties dialogs, so
 * their modal models are shown through those faces.
 */
#include "postprocessing/wx/PostProcessingDialogFaces.h"

#include "postprocessing/DlgConversionChannelProperties.h"
#include "postprocessing/DlgConversionOptions.h"
#include "postprocessing/wx/DlgConversionChannelPropertiesFace.h"
#include "postprocessing/wx/DlgConversionOptionsFace.h"
#include "ui/wx/ModalFace.h"

void RegisterPostProcessingDialogFaces() {
  RegisterModalFace<CDlgConversionOptions, CDlgConversionOptionsFace>();
  RegisterModalFace<CDlgConversionChannelProperties, CDlgConversionChannelPropertiesFace>();
}
