/*
 * Registers the face DoModal uses to show the channel-selection dialog.
 */
#include "merging/wx/MergingFaces.h"

#include "merging/wx/DlgMergingSelectChannelsFace.h"
#include "ui/wx/ModalFace.h"

void RegisterMergingFaces() { RegisterModalFace<CDlgMergingSelectChannels, CDlgMergingSelectChannelsFace>(); }
