#pragma once

// The import of a MATLAB .mat file into a new map file: asks, lets the user
// choose the map file, runs the "Matlab file" dialog (modal: the main window
// waits for it) and opens the map file when the import wrote it whole.

#include <functional>
#include <memory>
#include <string>

class CDlgMatlabFile;
class IDriverHost;

class CMatImportDriver {
 public:
  // Gives the import dialog its face (the GUI sets it); the face lives as
  // long as what it returns.
  using FaceMaker = std::function<std::shared_ptr<void>(CDlgMatlabFile& dialog)>;

  explicit CMatImportDriver(IDriverHost& host);
  ~CMatImportDriver();

  void Start(const std::string& matPath);
  void SetFaceMaker(FaceMaker maker) { m_faceMaker = std::move(maker); }
  // The import under way, else null.
  CDlgMatlabFile* GetDialog() const { return m_pDialog.get(); }

 private:
  IDriverHost& m_host;
  std::unique_ptr<CDlgMatlabFile> m_pDialog;
  std::shared_ptr<void> m_pFace;
  FaceMaker m_faceMaker;
};
