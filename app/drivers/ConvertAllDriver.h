#pragma once

// Converts several open documents to one format: every open document
// ("Convert all"), or the documents chosen in the file-list dialog (all of
// them into the command line's folder when automatic). Text and text matrix
// start together; MATLAB conversions follow each other, one document after
// the other.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "recording/OutputFormats.h"

class CCommandLineBatch;
class CMenuBatch;
class COutputRegister;
class CSorvaleDoc;
class IDriverHost;

class CConvertAllDriver {
 public:
  CConvertAllDriver(IDriverHost& host, const CCommandLineBatch& commandLine, const CMenuBatch& menuBatch)
      : m_host(host), m_commandLine(commandLine), m_menuBatch(menuBatch) {}

  // No menu batch runs, some document is open and none is scanning or converting.
  bool IsAvailable() const;
  // No menu batch runs, some document is open and every one is idle.
  bool IsListAvailable() const;

  // Asks for a target folder and checks that it can be written; the test
  // path inside it ("aaa.aaa"), or "" when the user gave up.
  std::string ChooseWritableTargetFolder();

  // type 0 text, 1 text matrix (.mpx documents are left out with a warning).
  void ConvertAllOpen(int type);
  void ConvertAllOpenToMatlab();
  // The next document of the MatLab chain: 1 when one was sent on, 0 at the end.
  int OnConvertNextMatlab();

  void ConvertFileList(int type, bool automatic);
  void ConvertFileListToMatlab(bool automatic);
  // The list conversion of the command line's format, automatic.
  void OnListConversionTimer();

 private:
  // The documents chosen in the file-list dialog, in document order; empty when cancelled.
  std::vector<CSorvaleDoc*> ChooseListDocuments(const char* extensions, bool automatic);
  // The output folder of a list conversion with its test path ("" when none).
  std::string ListTargetPath(bool automatic);
  // The document's output in the target's folder (a batch step's name).
  std::string OutputPath(const CSorvaleDoc& document, EOutputFormat format, const std::string& target) const;
  // A run over the documents starts: its register reads their recordings.
  void BeginRun(const std::vector<CSorvaleDoc*>& documents);
  // Starts the MatLab chain over the documents.
  void StartMatlabChain(const std::vector<CSorvaleDoc*>& documents, const std::string& target);

  IDriverHost& m_host;
  const CCommandLineBatch& m_commandLine;
  const CMenuBatch& m_menuBatch;
  // MatLab chain over the open documents: serials still to convert, each
  // with its output named when the chain started.
  std::vector<std::pair<uint64_t, std::string>> m_aMatlabChain;
  // What the run reads and the outputs it took.
  std::shared_ptr<COutputRegister> m_pOutputs;
};
