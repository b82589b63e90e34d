#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/SharedLogFile.h"
#include "postprocessing/MappingDefaults.h"
#include "postprocessing/PostProcessingChannel.h"

class CConversionWorkspace;

// The channel rows of the selected map files, bound to the workspace that
// gives them their values and receives their headers.
class CChannelRows {
 public:
  explicit CChannelRows(CConversionWorkspace& workspace) : m_workspace(workspace) {}

  // Adds a row for every recorded channel of the map file's definitions; 1
  // when the file could be opened, 0 when not.
  int ReadMapChannels(const std::string& path);
  // The rows of the map files anew, with the workspace's values and headers.
  void ReadMapChannelsAnew(const std::vector<std::string>& paths);
  // The map files the rows were read from, in order.
  const std::vector<std::string>& Sources() const { return m_aSources; }
  // Gives the workspace a header for the row, then appends a copy with the
  // workspace's values; -1 when a row with its id exists already.
  int AddChannelRow(const CPostProcessingChannel& row);
  CPostProcessingChannel* FindRowByChannelId(uint32_t id);
  const CPostProcessingChannel* FindRowByChannelId(uint32_t id) const;
  // The first row of each entry's digital id, when it is a digital row, takes the analog id.
  void ApplyMappingDefaults(const std::vector<SDefaultMappingEntry>& entries);

  std::vector<CPostProcessingChannel>& Rows() { return m_rows; }
  const std::vector<CPostProcessingChannel>& Rows() const { return m_rows; }
  void Clear() {
    m_rows.clear();
    m_aSources.clear();
  }
  const CConversionWorkspace& Workspace() const { return m_workspace; }

  // Writes a comparison's header and lines as one block: the log starts
  // anew with it, unless another running program holds the log (its runs'
  // blocks stay, this one follows them). The log is held open while the rows
  // live; a log that cannot be written is passed over.
  void WriteComparisonLog(const std::string& path, const std::string& block);

 private:
  CConversionWorkspace& m_workspace;
  std::vector<CPostProcessingChannel> m_rows;
  std::vector<std::string> m_aSources;
  CSharedLogFile m_comparisonLog;
};

// The comparison log in the program folder.
std::string ConvertLogPath();

// Checks the workspace against the rows: writes the comparison log, a header
// with the local time now and a line per name or type that differs (anew,
// unless another running program holds the log: then after its lines), and
// returns the continuous rows with a segmented name, the ones the
// segmentation list shows. mismatch tells whether any line was written.
std::vector<const CPostProcessingChannel*> CompareTemplate(CChannelRows& rows, const std::string& logPath,
                                                           const std::tm& now, bool& mismatch);
// CompareTemplate at the local time now, into the comparison log.
std::vector<const CPostProcessingChannel*> CompareTemplateNow(CChannelRows& rows, bool& mismatch);
// What a run says when the workspace does not match the recordings it would play.
std::string TemplateMismatchText(const std::string& workspacePath);

// The name a row goes by in the segmentation list and in the outputs: the
// workspace's output name when it has a record of the channel, else the
// row's own name.
std::string OutputNameOf(const CConversionWorkspace& workspace, const CPostProcessingChannel& row);

// A sampling rate as the post-processing windows show it: "40.000 KHz".
std::string RateKHzText(double rateHz);
