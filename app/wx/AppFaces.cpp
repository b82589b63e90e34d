/*
 * Registers the About box's face for modal display.
 */
#include "app/wx/AppFaces.h"

#include "app/AboutDlg.h"
#include "app/wx/AboutDlgFace.h"
#include "ui/wx/ModalFace.h"

void RegisterAppFaces() { RegisterModalFace<CAboutDlg, CAboutDlgFace>(); }
