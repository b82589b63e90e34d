/*
 * Copying, master/slave pairing, the pre-trigger sample count and a readable dump of one channel's
 * parameters. Copy construction and assignment both go through CopyFrom, which copies each field
 * and rebuilds the pairing through GetMaster and GetSlave rather than copying m_bMaster as is. A
 * partner of 0 means no pairing for both getters. Dump writes the type-specific lines, then the
 * fields common to every type, to the log trace.
 */
#include "engine/ChannelParams.h"

#include "common/DatedTrace.h"

CChannelParams::CChannelParams(const CChannelParams& other) { CopyFrom(other); }

CChannelParams& CChannelParams::operator=(const CChannelParams& other) {
  // Assigning an object to itself copies nothing.
  if (this != &other) CopyFrom(other);
  return *this;
}

void CChannelParams::CopyFrom(const CChannelParams& other) {
  m_iSourceChannelId = other.m_iSourceChannelId;
  m_iID = other.m_iID;
  m_wBoard = other.m_wBoard;
  m_iBlockSize = other.m_iBlockSize;
  m_iFeedBack = other.m_iFeedBack;
  m_fSamplingRate = other.m_fSamplingRate;
  m_fBitResolution = other.m_fBitResolution;
  m_eType = other.m_eType;
  m_bSave = other.m_bSave;
  m_bExternal = other.m_bExternal;
  m_sName = other.m_sName;
  m_eSaving = other.m_eSaving;
  m_iDigitalChannel = other.m_iDigitalChannel;
  m_wMask = other.m_wMask;
  m_fPreValue_mSec = other.m_fPreValue_mSec;
  m_fPostValue_mSec = other.m_fPostValue_mSec;
  m_iPlexonID = other.m_iPlexonID;
  m_iCEDID = other.m_iCEDID;
  m_bStrobeForPlexon = other.m_bStrobeForPlexon;
  m_bTraceFile = other.m_bTraceFile;
  m_fGain = other.m_fGain;
  // The pairing is normalized: a master or slave with a nonzero partner is kept. Anything else,
  // such as m_bMaster 1 with partner 0 or an m_bMaster value other than 0 or 1, becomes unpaired
  // with both fields 0.
  uint16_t partner = 0;
  if (other.GetMaster(partner)) {
    SetMaster(partner);
  } else if (other.GetSlave(partner)) {
    SetSlave(partner);
  } else {
    m_bMaster = 0;
    m_wPartner = 0;
  }
}

void CChannelParams::SetMaster(uint16_t partner) {
  m_bMaster = 1;
  m_wPartner = partner;
}

void CChannelParams::SetSlave(uint16_t partner) {
  m_bMaster = 0;
  m_wPartner = partner;
}

int32_t CChannelParams::GetMaster(uint16_t& partner) const {
  // The out parameter gets the partner even when the result is 0, so callers must test the result.
  partner = m_wPartner;
  // Returns 1 only for m_bMaster 1 with a nonzero partner.
  return m_wPartner != 0 && m_bMaster == 1 ? 1 : 0;
}

int32_t CChannelParams::GetSlave(uint16_t& partner) const {
  partner = m_wPartner;
  // A slave is m_bMaster 0 with a nonzero partner; partner 0 is neither master nor slave.
  return m_wPartner != 0 && m_bMaster == 0 ? 1 : 0;
}

int32_t CChannelParams::GetPreSamples() const {
  // The product is taken in float, then divided in double. Example: 10 ms at 20000 Hz gives 200000
  // / 1000 = 200 samples. Fractions truncate toward zero, so 0.5 ms at 1000 Hz gives 0.
  const float product = m_fPreValue_mSec * m_fSamplingRate;
  const double samples = static_cast<double>(product) / 1000.0;
  // NaN and results outside the int32 range give 0.
  if (!(samples > -2147483648.0 && samples < 2147483648.0)) return 0;
  return static_cast<int32_t>(samples);
}

void CChannelParams::Dump() const {
  const char* const kTrue = "True";
  const char* const kFalse = "False";
  WriteTrace(kLogTrace, "**********************     Channel Params     **********************\n");
  WriteTraceF(kLogTrace, "Name____________________%s\n", m_sName.c_str());
  switch (m_eType) {
    case eChannelLevel:
    case eChannelWindowDiscriminator:
    case eChannelExternalTrigger:
      WriteTrace(kLogTrace, m_eType == eChannelLevel                 ? "Type____________________Level\n"
                            : m_eType == eChannelWindowDiscriminator ? "Type____________________Window Discriminator\n"
                                                                     : "Type____________________External Trigger\n");
      // The pre-sample count is printed as its low 16 bits, unsigned.
      WriteTraceF(kLogTrace, "PreValue______________%u\n", static_cast<unsigned>(GetPreSamples() & 0xFFFF));
      WriteTraceF(kLogTrace, "PreValue_mSec_________%f\n", static_cast<double>(m_fPreValue_mSec));
      WriteTraceF(kLogTrace, "PreValue_mSec_________%f\n", static_cast<double>(m_fPostValue_mSec));
      break;
    case eChannelContinuous: {
      WriteTrace(kLogTrace, "Type____________________Continuous\n");
      uint16_t partner = 0;
      // The partner printed is the other channel of the pair.
      if (GetMaster(partner)) {
        WriteTrace(kLogTrace, "Master/Slave____________Master\n");
        WriteTraceF(kLogTrace, "Slave___________________%d\n", static_cast<int>(partner));
      } else if (GetSlave(partner)) {
        WriteTrace(kLogTrace, "Master/Slave____________Slave\n");
        WriteTraceF(kLogTrace, "Master__________________%d\n", static_cast<int>(partner));
      } else {
        WriteTrace(kLogTrace, "Master/Slave____________Normal\n");
      }
      break;
    }
    case eChannelCommand:
      WriteTrace(kLogTrace, "Type____________________Command\n");
      break;
    case eChannelMessages:
      WriteTrace(kLogTrace, "Type____________________Messages\n");
      break;
    case eChannelDigital:
      WriteTrace(kLogTrace, "Type____________________Digital\n");
      WriteTraceF(kLogTrace, "External(TCP)___________%s\n", m_bExternal == 1 ? kTrue : kFalse);
      break;
    case eChannelPort:
      WriteTrace(kLogTrace, "Type____________________Port\n");
      WriteTraceF(kLogTrace, "External(TCP)___________%s\n", m_bExternal == 1 ? kTrue : kFalse);
      WriteTraceF(kLogTrace, "Strobe For Plexon_______%s\n", m_bStrobeForPlexon == 1 ? kTrue : kFalse);
      WriteTraceF(kLogTrace, "DigitalChannel__________%u\n", m_iDigitalChannel);
      WriteTraceF(kLogTrace, "Mask____________________%X\n", static_cast<unsigned>(m_wMask));
      // Saving values other than the three named ones print Unknown.
      WriteTrace(kLogTrace, m_eSaving == eSavingAlways      ? "Saving__________________Always\n"
                            : m_eSaving == eSavingNever     ? "Saving__________________Never\n"
                            : m_eSaving == eSavingByDigital ? "Saving__________________By Digital\n"
                                                            : "Saving__________________Unknown\n");
      break;
    default:
      WriteTrace(kLogTrace, "Type____________________None\n");
      break;
  }
  // Common fields, printed for every type, including those that print None.
  WriteTraceF(kLogTrace, "ID______________________%u\n", m_iID);
  WriteTraceF(kLogTrace, "Board___________________%u\n", static_cast<unsigned>(m_wBoard));
  WriteTraceF(kLogTrace, "BlockSize_______________%u\n", m_iBlockSize);
  WriteTraceF(kLogTrace, "FeedBack________________%u mSec\n", m_iFeedBack);
  WriteTraceF(kLogTrace, "SamplingRate____________%f Hz\n", static_cast<double>(m_fSamplingRate));
  WriteTraceF(kLogTrace, "Save____________________%s\n", m_bSave == 1 ? kTrue : kFalse);
  WriteTraceF(kLogTrace, "PlexonID________________%d\n", m_iPlexonID);
  WriteTraceF(kLogTrace, "CEDID___________________%d\n", m_iCEDID);
}
