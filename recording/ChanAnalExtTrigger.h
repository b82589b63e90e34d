#pragma once

#include "recording/Channel.h"

class CTrigger;

// Externally triggered spikes.
class CChanAnalExtTrigger : public AChannelSpike {
 public:
  CChanAnalExtTrigger(int16_t number, CBoard* board, float preMs = 0.0f, float postMs = 0.0f);

  // Looks the record's trigger id up among the board's triggers.
  void ReadDefinition(const maprec::SMapChannel& record) override;
  const char* GetKindName() const override { return "Triggered"; }

  // Text, Info line and matrix outputs (ChannelText.cpp, ChannelMatrix.cpp).
  void OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int unit) override;
  void WriteInfoLine(CTextWriter* text, float dapTime) const override;
  int WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) override;

  // Definition writer, copy and settings (ChannelWriting.cpp,
  // ChannelCopy.cpp, ChannelSettings.cpp).
  void WriteDefinition(CDefinitionWriting& out, int64_t& offset) const override;
  void CopyFrom(const AChannel& other) override;
  void ReadSettings(CModelSettings& in) override;
  void WriteSettings(CModelSettings& out) override;

  CTrigger* m_pTrigger = nullptr;
};
