#pragma once

// The "Convert signal to wave" dialog's data: the board shown, its analog
// channels, the chosen channel and the target path. OK marks the chosen
// channel for the raw dump the sound conversion writes.

#include <string>
#include <vector>

class CSetBoards;
class CBoard;
class AChanAnalog;

class CDlgSoundData {
 public:
  // Fills the board list and shows the first board.
  explicit CDlgSoundData(CSetBoards* boards);

  // "Board %d" per board of the set.
  std::vector<std::string> BoardItems() const;
  // Shows the board at that position (none when out of range) and fills the
  // channel list again: its analog channels, each with its raw-dump mark
  // cleared; the first row selected.
  void SelectBoard(int index);
  const std::vector<AChanAnalog*>& Channels() const { return m_channels; }
  void SelectChannel(int row) { m_nSelected = row; }
  int GetSelectedRow() const { return m_nSelected; }
  AChanAnalog* GetSelectedChannel() const;
  // The proposal of "Change ...": the document's folder, the channel's name
  // (made safe, at most 255 characters) and ".wav"; empty without a row.
  std::string ProposedPath(const std::string& documentPath) const;
  // The three columns of a channel row: name, rate "%.3f" (kHz), mode.
  static std::vector<std::string> RowTexts(const AChanAnalog& channel);

  // OK: false without a selected row or without a target path (the dialog
  // stays open); otherwise marks the channel and returns true.
  bool Ok();

  CSetBoards* GetBoards() const { return m_pBoards; }

  std::string m_sTargetPath;

 private:
  CSetBoards* m_pBoards = nullptr;
  CBoard* m_pBoard = nullptr;
  std::vector<AChanAnalog*> m_channels;
  int m_nSelected = -1;
};
