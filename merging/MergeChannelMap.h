#pragma once

#include <string>

#include "filters/ChannelNewNumAndSamplingRate.h"

// Makes the channel map of one merge input in maps under its pipe, from the
// definitions of the first recording its list file names: every input
// channel with its new number (analog + 64 d, digital + 128 d, port code
// + 8 d, compact digital kept), its rate (kHz) and the input's shift (s).
// 1 on success; 0 when the list or the recording cannot be read or the
// recording has no data record.
int BuildChannelMap(const std::string& listPath, IPipe* pipe, int d, double shift, CMergeChannelMaps& maps);
