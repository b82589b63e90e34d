#pragma once

// SRunOutcome: how an output's start, command or step of its own came out.
// The document ends the run from it (CConversionRun::Settle): an output
// never ends a run nor starts the driver's next request itself.

#include <optional>

enum class ERunOutcome : unsigned char {
  eDeclined,  // nothing began (no recording, no target chosen before the run began)
  eGoesOn,    // it writes, or works on in steps of its own
  eEnded,     // the conversion ended here, having said why
};

struct SRunOutcome {
  ERunOutcome kind = ERunOutcome::eDeclined;
  int result = 0;  // eEnded: the batch step's result (0: none)
  // eEnded: the conversion was given up once it had begun to set up; the
  // document drops the outputs its row says go with it.
  bool givenUp = false;

  bool GoesOn() const { return kind == ERunOutcome::eGoesOn; }
  bool Ended() const { return kind == ERunOutcome::eEnded; }
};

inline SRunOutcome RunDeclined() { return {ERunOutcome::eDeclined, 0}; }
inline SRunOutcome RunGoesOn() { return {ERunOutcome::eGoesOn, 0}; }
inline SRunOutcome RunEnded(int result = 0) { return {ERunOutcome::eEnded, result}; }

// A check of the run's prologue: the run's end when it failed (it has said
// why), nothing when the conversion goes on.
using TRunCheck = std::optional<SRunOutcome>;
