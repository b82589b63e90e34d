#include "recording/Channel.h"

#include <cmath>
#include <cstring>

#include "recording/Board.h"
#include "recording/Group.h"

AChannel::AChannel(int16_t number, CBoard* board) : m_nNumber(number), m_pBoard(board) {}

AChannel::~AChannel() {
  if (m_pSubGroup) m_pSubGroup->ForgetChannel(this);
}

int AChannel::IsKind(const char* name) const {
  return name && std::strcmp(name, GetKindName()) == 0 ? 1 : 0;
}

SRecordingContext* AChannel::Context() const { return m_pBoard ? &m_pBoard->Context() : nullptr; }

int16_t AChannel::AppVersion() const { return m_pBoard ? m_pBoard->Context().appVersion : 0; }

int AChannel::MapFormat() const { return m_pBoard ? m_pBoard->m_nMapFormat : 3; }

AChanAnalog::AChanAnalog(int16_t number, CBoard* board, int mode) : AChannel(number, board), m_nMode(mode) {}

double AChanAnalog::GetBitResolution() const {
  if (m_fAmplitude > 5.0f) return m_fAmplitude;
  const SRecordingContext* context = Context();
  if (context && context->recordingProgram == "Ostra") return 152.587890625;
  return 38.14697265625;
}

void AChanAnalog::ReadAnalogFields(const maprec::SMapChannel& r) {
  m_nAnalog = r.analog;
  m_nInput = r.input;
  m_nNumber = static_cast<int16_t>(r.number);
  m_nSpikeColor = r.spikeColor;
  m_nMode = r.mode;
  m_fAmplitude = r.amplitude;
  m_fRate = m_fExportRate = r.rateKHz;
  m_uItemLength = r.itemLength;
  m_sName = r.name;
}

void AChanAnalog::ReadGain(const maprec::SMapChannel& r) {
  if (r.hasGain)
    m_fGain = r.gain;
  else
    m_nAutoScale = r.autoScale;
}

int WindowSampleCount(float ms, float rateKHz) {
  const double samples = static_cast<double>(ms) * static_cast<double>(rateKHz);
  if (!std::isfinite(samples) || samples <= 0.0) return 0;
  if (samples >= 32767.0) return 32767;
  return static_cast<int>(samples);
}

AChannelSpike::AChannelSpike(int16_t number, CBoard* board, int mode, float preMs, float postMs)
    : AChanAnalog(number, board, mode), m_fPreWindow(preMs), m_fPostWindow(postMs) {
  ComputeBoardSamples();
}

namespace {

// Window x rate, held to 0 .. 32767 so that callers can truncate it safely.
float BoundedSamples(float ms, float rateKHz) {
  const float samples = ms * rateKHz;
  if (!(samples > 0.0f)) return 0.0f;  // also NaN
  return samples > 32767.0f ? 32767.0f : samples;
}

}  // namespace

float AChannelSpike::GetPreTriggerSamples() const { return BoundedSamples(m_fPreWindow, m_fRate); }

float AChannelSpike::GetPostTriggerSamples() const { return BoundedSamples(m_fPostWindow, m_fRate); }

int AChannelSpike::GetItemLength() const {
  return WindowSampleCount(m_fPreWindow, m_fRate) + WindowSampleCount(m_fPostWindow, m_fRate) + 2;
}

void AChannelSpike::ComputeBoardSamples() {
  const float boardRate = m_pBoard ? m_pBoard->m_fBoardRate : 1.0f;
  m_nPreBoardSamples = static_cast<int16_t>(WindowSampleCount(m_fPreWindow, boardRate));
  m_nPostBoardSamples = static_cast<int16_t>(WindowSampleCount(m_fPostWindow, boardRate));
}

void AChannelSpike::SetPreWindow(float ms) {
  m_fPreWindow = ms;
  ComputeBoardSamples();
}

void AChannelSpike::SetPostWindow(float ms) {
  m_fPostWindow = ms;
  ComputeBoardSamples();
}

void AChannelSpike::ReadWindows(const maprec::SMapChannel& r) {
  m_uPairing = r.pairing;
  m_fPreWindow = r.preWindowMs;
  m_fPostWindow = r.postWindowMs;
}
