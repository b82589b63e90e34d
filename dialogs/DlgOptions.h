#pragma once

// "Options" (dialog 104): the text-matrix header lines, deleting the binary
// matrix after its text, the MATLAB-compatible text form, and the port a
// Plexon conversion writes as strobed events, given as board and port.

#include <cstdint>

#include "dialogs/CreateOptions.h"
#include "ui/Dialog.h"

class CDlgOptions : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 104;
  static constexpr uint32_t IDC_DATE = 1004;
  static constexpr uint32_t IDC_FIRST_TIMESTAMP = 1005;
  static constexpr uint32_t IDC_CHANNEL_NUMBER = 1006;
  static constexpr uint32_t IDC_CHANNEL_MODE = 1007;
  static constexpr uint32_t IDC_SAMPLING_RATE = 1008;
  static constexpr uint32_t IDC_DELETE_BINARY = 1009;
  static constexpr uint32_t IDC_MATLAB_COMPATIBLE = 1010;
  static constexpr uint32_t IDC_BOARD = 1056;
  static constexpr uint32_t IDC_PORT = 1057;

  // Shows the given settings; OK gives the edited ones (GetSettings).
  CDlgOptions(CWindow& parent, const SProgramSettings& settings);

  // Strobe port code <-> board and port: board x 10000 + 2000 + port.
  static int BoardOfStrobe(int strobe) { return strobe / 10000; }
  static int PortOfStrobe(int strobe) { return strobe % 10000 - 2000; }
  // False when the code does not fit in an int.
  static bool StrobeOf(int board, int port, int& strobe);

  // The settings as given, or as edited once OK was pressed.
  const SProgramSettings& GetSettings() const { return m_options; }

  int m_bDate = 1;
  int m_bDeleteBinaryMatrix = 0;
  int m_bChannelMode = 1;
  int m_bChannelNumber = 1;
  int m_bSamplingRate = 1;
  int m_bFirstTimestamp = 1;
  int m_bMatlabCompatibility = 0;
  int m_nBoard = 1;
  int m_nPort = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  SProgramSettings m_options;
};
