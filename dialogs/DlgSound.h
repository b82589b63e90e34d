#pragma once

// "Convert signal to wave" (dialog 169): one analog channel of a board and
// the sound file it is written to. The choices live in the caller's data.

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/SoundOptions.h"
#include "ui/Dialog.h"

class CDlgSound : public CDialog {
 public:
  static constexpr uint32_t kTemplate = 169;
  static constexpr uint32_t IDC_CHANNELS = 161;
  static constexpr uint32_t IDC_BOARD = 164;
  static constexpr uint32_t IDC_HEADER = 165;
  static constexpr uint32_t IDC_TARGET = 1033;
  static constexpr uint32_t IDC_CHANGE = 1034;
  static constexpr const char* kFilter = "Wav Ostrel Files (*.wav)|*.wav|All Files (*.*)|*.*||";

  // documentPath: the recording; its folder is where "Change ..." starts.
  CDlgSound(CWindow& parent, CDlgSoundData& data, std::string documentPath);

  // The first board shown, its channels listed.
  void OnInitDialog() override;
  // A board chosen in the combo (-1: none).
  void OnSelectBoard(int index);
  // A channel row chosen in the list (-1: none).
  void OnSelectChannel(int row);
  // "Change ...": with a channel chosen, a save chooser proposing the
  // channel's name beside the recording; the path chosen is the target.
  void OnChange();
  bool OnCommand(uint32_t id) override;

  int GetBoardIndex() const { return m_nBoard; }
  CDlgSoundData& m_data;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  std::string m_sDocumentPath;
  int m_nBoard = -1;
};
