#pragma once

// "Channel_ID_Name_Map": the number and MATLAB name of every selected channel.

#include <string>

class CSetBoards;
struct MATFile;

// "C" followed by the name, every character other than an ASCII letter or
// digit made '_' (Ch 1-a gives CCh_1_a).
std::string ChannelMapName(const std::string& channelName);

// A (count x 1) struct array with the fields "ID" (a 1x1 double) and "Name"
// (a string) of the selected channels in board and channel order. Returns 0
// when it was stored, 1 otherwise.
int WriteChannelIdNameMap(MATFile* file, const CSetBoards& boards);
