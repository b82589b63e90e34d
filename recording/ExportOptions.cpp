/*
 * Global defaults of the export options, matching SExportOptions' initial values.
 */
#include "recording/ExportOptions.h"

int g_bVariablesInStruct = 0;
int g_bSpkWithGapsList = 0;
int g_nMinGapSize = 10000;
int g_bPadSegmentsWithoutZero = 1;
int g_bMatlabDirectWrite = 0;
int g_bMatlabCompatibleText = 0;
