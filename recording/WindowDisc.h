#pragma once

#include <array>
#include <cstdint>

#include "recording/Channel.h"

// Window-discriminated spikes.
class CWindowDisc : public AChannelSpike {
 public:
  CWindowDisc(int16_t number, CBoard* board, float preMs = 0.0f, float postMs = 0.0f, int16_t level = 0,
              int levelMode = 1);

  void ReadDefinition(const maprec::SMapChannel& record) override;
  const char* GetKindName() const override { return "WindowDiscriminator"; }

  // Info line and matrix outputs (ChannelText.cpp, ChannelMatrix.cpp). Its
  // blocks write no text line; they reach the writer engine, so rewritten
  // recordings keep them.
  void OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int unit) override;
  void WriteInfoLine(CTextWriter* text, float dapTime) const override;
  int WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) override;
  // A per-block line no output uses: hands the block to the engine and writes
  // the line with the window points.
  void FormatBlockLine(IEngineSink* engine, CTextWriter* text, const SMapWords& item, int itemLength);

  // Definition writer, copy and settings (ChannelWriting.cpp,
  // ChannelCopy.cpp, ChannelSettings.cpp).
  void WriteDefinition(CDefinitionWriting& out, int64_t& offset) const override;
  void CopyFrom(const AChannel& other) override;
  void ReadSettings(CModelSettings& in) override;
  void WriteSettings(CModelSettings& out) override;

  int16_t m_nLevel = 0;
  int m_nLevelMode = 1;
  int m_bRms = 0;
  std::array<int32_t, 3> m_nY1{};
  std::array<int32_t, 3> m_nY2{};
  std::array<int32_t, 2> m_nX0{};
  std::array<uint16_t, 3> m_uWindowFlags{};
};
