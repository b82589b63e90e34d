#pragma once

#include <cstdint>
#include <vector>

#include "recording/Channel.h"

// A digital input line.
class CChanDigital : public AChannel {
 public:
  CChanDigital(int16_t number, CBoard* board);

  void ReadDefinition(const maprec::SMapChannel& record) override;
  // A 32-bit time stamp and one value word.
  int GetItemLength() const override { return 3; }
  int GetSamplesPerBlock() const override { return GetItemLength(); }
  const char* GetKindName() const override { return "Digital Input"; }

  // Text, Info line and matrix outputs (ChannelText.cpp, ChannelMatrix.cpp).
  void OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int unit) override;
  void WriteInfoLine(CTextWriter* text, float dapTime) const override;
  int WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) override;

  // MATLAB export: indexes of the up and down items.
  bool BeginExport(double start, double end, CSetBoards& boards, const FShowUserMessage& show) override;
  void AddExportBlock(const SMapWords& item, int itemLength, double start, double end, CSetBoards& boards,
                      int unit) override;
  int WriteMatlab(MATFile* file, CSetBoards& boards) override;

  // Definition writer, copy and settings (ChannelWriting.cpp,
  // ChannelCopy.cpp, ChannelSettings.cpp).
  void WriteDefinition(CDefinitionWriting& out, int64_t& offset) const override;
  void CopyFrom(const AChannel& other) override;
  void ReadSettings(CModelSettings& in) override;
  void WriteSettings(CModelSettings& out) override;

  uint16_t m_uStatus = 0;
  float m_fDuration = 0.0f;
  int m_nSaveTrigger = 0;
  std::vector<uint32_t> m_aUp;
  std::vector<uint32_t> m_aDown;
};
