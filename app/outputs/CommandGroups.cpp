#include "app/outputs/CommandGroups.h"

#include "app/SorvaleMessages.h"

ECommandGroup CommandGroup(uint32_t id) {
  switch (id) {
    case ID_CONVERT_TO_TEXT:
    case ID_MATRIX_TO_TEXT:
    case ID_SAVE_AS_SOUND:
    case ID_CONVERT_TO_WAVE:
      return ECommandGroup::eTextLike;
    case ID_CONVERT_TO_PLEXON:
    case ID_CONVERT_TO_CED:
    case ID_SPLIT_CONVERT:
    case 32813:
    case 32816:
    case 32819:
    case 32820:
      return ECommandGroup::eEngineLike;
    case ID_SAVE_BINARY_MATRIX:
    case ID_MAP_TO_TEXT_MATRIX:
      return ECommandGroup::eMatrixStart;
    case ID_CONVERT_TO_MATLAB:
      return ECommandGroup::eMatlabStart;
    case ID_INPUT_DEFINITION:
    case ID_MATLAB_OPTIONS:
      return ECommandGroup::eOptions;
    case ID_ANALOG_INPUT:
    case ID_SCANNING:
      return ECommandGroup::eInformation;
    default:
      return ECommandGroup::eNone;
  }
}
