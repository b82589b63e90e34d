#pragma once

// What every document output holds of the context it was made in: the
// recording it reads, its run, the run's services, the ask service, the
// pass over the recording, and the start every conversion shares.

#include "app/outputs/ConversionStart.h"
#include "app/outputs/DocumentOutput.h"
#include "app/outputs/OutputFactories.h"

class CContextOutput : public IDocumentOutput {
 protected:
  explicit CContextOutput(const SOutputContext& context)
      : m_recording(context.recording),
        m_run(context.run),
        m_services(context.services),
        m_ask(context.ask),
        m_pass(context.pass),
        m_start(context) {}

  const IRecordingView& m_recording;
  IOutputRun& m_run;
  IRunServices& m_services;
  IAskUser& m_ask;
  IRecordingPass& m_pass;
  CConversionStart m_start;
};
