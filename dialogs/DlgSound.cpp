/*
 * Lets the user pick a board, one of its channels and a wave file. Each choice goes straight into
 * the caller's CDlgSoundData, and OK closes only once a channel and a target path are set and the
 * data accepts them.
 */
#include "dialogs/DlgSound.h"

#include <filesystem>

#include "platform/ShellServices.h"
#include "recording/OutputFormats.h"

CDlgSound::CDlgSound(CWindow& parent, CDlgSoundData& data, std::string documentPath)
    : CDialog(parent, kTemplate), m_data(data), m_sDocumentPath(std::move(documentPath)) {
  SetWindowText("Convert signal to wave");
  OnInitDialog();
}

void CDlgSound::OnInitDialog() { OnSelectBoard(m_data.BoardItems().empty() ? -1 : 0); }

void CDlgSound::OnSelectBoard(int index) {
  m_nBoard = index;
  m_data.SelectBoard(index);
  Invalidate();
}

void CDlgSound::OnSelectChannel(int row) {
  // Rows outside the channel list become -1, meaning no channel.
  m_data.SelectChannel(row >= 0 && row < static_cast<int>(m_data.Channels().size()) ? row : -1);
}

void CDlgSound::OnChange() {
  if (!m_data.GetSelectedChannel()) return;
  std::optional<std::string> path =
      GetShell().ChooseFileFrom("Ostrel wav file Save As", kFilter, true, m_data.ProposedPath(m_sDocumentPath));
  if (!path) return;
  // The default extension.
  if (std::filesystem::path(*path).extension().empty()) *path += OutputFormatData(EOutputFormat::eWave).extension;
  m_data.m_sTargetPath = *path;
  UpdateData(false);
}

bool CDlgSound::OnCommand(uint32_t id) {
  if (id == IDC_CHANGE) {
    OnChange();
    return true;
  }
  return CDialog::OnCommand(id);
}

void CDlgSound::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_TARGET, m_data.m_sTargetPath); }

void CDlgSound::OnOK() {
  if (!m_data.GetSelectedChannel()) return;
  UpdateData(true);
  // An empty target opens the chooser instead of closing, and the dialog stays open either way.
  if (m_data.m_sTargetPath.empty()) {
    OnChange();
    return;
  }
  if (m_data.Ok()) EndDialog(IDOK);
}
