/*
 * Checks single-output runs started from the main window. A fresh output register gets the files
 * the run reads and every open document, and its refusal text, when there is one, forbids writing
 * the target.
 */
#include "app/OpenRecordings.h"

#include "app/drivers/DriverHost.h"
#include "platform/OutputRegister.h"
#include "platform/ShellServices.h"
#include "platform/window/DocManager.h"
#include "platform/window/Document.h"
#include "platform/window/Window.h"

void AddOpenRecordings(COutputRegister& outputs, const CDocManager& documents) {
  for (const CDocument* document : documents.GetDocuments())
    outputs.AddInput(document->GetPathName(), COutputRegister::EInput::eOpenInWindow);
}

bool MayWriteFromWindows(IDriverHost& host, const std::vector<std::string>& reads, const std::string& target) {
  COutputRegister outputs;
  for (const std::string& path : reads) outputs.AddInput(path);
  AddOpenRecordings(outputs, host.Documents());
  const std::string why = outputs.Refusal(target);
  if (why.empty()) return true;
  // The refusal is shown in a box and also in the frame report; on false the caller must write
  // nothing.
  host.Window().MessageBox(target + "\n" + why, "Can't create file", EPromptKind::eError, eAnswerOk);
  host.ReportFrameLine("(" + target + ")Can't create file: " + why);
  return false;
}
