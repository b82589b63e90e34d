#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "recording/Channel.h"

// Level-detected spikes.
class CChannelLevel : public AChannelSpike {
 public:
  CChannelLevel(int16_t number, CBoard* board, float preMs = 0.0f, float postMs = 0.0f, int16_t level = 0,
                int levelMode = 1);

  void ReadDefinition(const maprec::SMapChannel& record) override;
  const char* GetKindName() const override { return "Level"; }

  // Text, Info line and matrix outputs (ChannelText.cpp, ChannelMatrix.cpp).
  void OnDataBlock(const SBlockOutputs& out, const SMapWords& item, int itemLength, int unit) override;
  void WriteInfoLine(CTextWriter* text, float dapTime) const override;
  int WriteMatrixSamples(IMatrixSink& matrix, const SMapWords& item, int itemLength) override;

  // MATLAB export: spikes as segments, positions per unit.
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

  int16_t m_nLevel = 0;
  int m_nLevelMode = 1;
  int m_bRms = 0;
  // Per unit (0 the level unit, 1 to 8 templates): sample indexes of the
  // spikes collected for export.
  std::array<std::vector<int32_t>, 9> m_apUnitTimes;
  std::array<int, 9> m_anUnitCounts{};
  int m_nUnitCapacity = 0;
};
