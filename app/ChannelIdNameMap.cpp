/*
 * Writes the MATLAB struct array "Channel_ID_Name_Map", pairing each selected channel's number
 * with a name made fit for MATLAB by ChannelMapName. Boards, then their channels, are walked in
 * index order, so the array's rows follow that order.
 */
#include "app/ChannelIdNameMap.h"

#include <vector>

#include "platform/mat/MatFile.h"
#include "platform/mat/MxArray.h"
#include "recording/SetBoards.h"

std::string ChannelMapName(const std::string& channelName) {
  std::string name = "C" + channelName;
  // Starting at 1 keeps the leading 'C', which also gives a name that begins with a letter even
  // when the channel name begins with a digit.
  for (size_t i = 1; i < name.size(); ++i) {
    const char c = name[i];
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) name[i] = '_';
  }
  return name;
}

int WriteChannelIdNameMap(MATFile* file, const CSetBoards& boards) {
  std::vector<const AChannel*> selected;
  for (int b = 0; b < boards.GetBoardCount(); ++b) {
    const CBoard* board = boards.GetBoard(b);
    for (int c = 0; c < board->GetChannelCount(); ++c) {
      const AChannel* channel = board->GetChannel(c);
      if (channel->m_bSelected) selected.push_back(channel);
    }
  }
  const char* fields[] = {"ID", "Name"};
  const mwSize dims[2] = {selected.size(), 1};
  MxArrayPtr map(mxCreateStructArray(2, dims, 2, fields));
  if (!map) return 1;
  for (size_t i = 0; i < selected.size(); ++i) {
    MxArrayPtr id(mxCreateDoubleScalar(selected[i]->m_nNumber));
    MxArrayPtr name(mxCreateString(ChannelMapName(selected[i]->m_sName).c_str()));
    if (!id || !name) return 1;
    if (mxSetField(map.get(), i, "ID", id.get()) != 0) return 1;
    // Once mxSetField succeeds, the struct owns the element, so release stops MxArrayPtr from
    // freeing it a second time.
    id.release();
    if (mxSetField(map.get(), i, "Name", name.get()) != 0) return 1;
    name.release();
  }
  return matPutVariable(file, "Channel_ID_Name_Map", map.get()) == 0 ? 0 : 1;
}
