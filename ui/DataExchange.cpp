/*
 * Moves values between a dialog's controls and its members through one CDataExchange. In loading
 * mode each DDX_ function formats the member into its control. In saving mode it reads the control
 * text, parses and checks it, and on a failure calls FailWith, which shows the message, focuses
 * the control and marks the exchange failed so later saving exchanges do nothing. Integer and real
 * edits build a rule and go through ExchangeInt or ExchangeReal. Whole-number edits go through
 * ExchangeWhole and a hand-written parser, and check boxes and radio groups go through
 * HasCheckControl.
 */
#include "ui/DataExchange.h"

#include <cstdio>
#include <type_traits>

#include "platform/FormatText.h"
#include "platform/window/Window.h"
#include "ui/TextParsers.h"

namespace {

// The bound messages of one family: both bounds, the lower, the upper.
struct SBoundMessages {
  const char* between;
  const char* atLeast;
  const char* atMost;
};

// When both bounds are set, only the "between" message is used, whichever bound is broken: with
// min 1, max 10 and value 0 it names 1 and 10. The bounds reach the format as T, so the int
// messages use %d and the real ones %.3f.
template <class T>
std::optional<std::string> CheckBounds(T value, std::optional<T> min, std::optional<T> max, const std::string& name,
                                       const SBoundMessages& messages) {
  if (min && max) {
    if (value < *min || value > *max) return FormatText(messages.between, *min, *max, name.c_str());
  } else if (min && value < *min) {
    return FormatText(messages.atLeast, *min, name.c_str());
  } else if (max && value > *max) {
    return FormatText(messages.atMost, *max, name.c_str());
  }
  return std::nullopt;
}

constexpr SBoundMessages kIntBounds = {
    "Please enter an integer number between %d and %d for [%s].",
    "Please enter an integer number bigger or equal to %d for [%s].",
    "Please enter an integer number less or equal to %d for [%s].",
};
constexpr SBoundMessages kRealBounds = {
    "Please enter an real number between %.3f and %.3f for [%s].",
    "Please enter an real number bigger or equal to %.3f for [%s].",
    "Please enter an real number less or equal to %.3f for [%s].",
};

// Loading writes the control whenever it exists and ignores Failed; saving stops once an earlier
// exchange failed, so only the first error is shown.
void ExchangeInt(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, const SIntRule& rule) {
  if (!pDX->m_bSaveAndValidate) {
    if (pDX->HasControl(id)) pDX->m_pControls->SetControlText(id, FormatText("%d", value));
    return;
  }
  if (pDX->Failed() || !pDX->HasControl(id)) return;
  // For the plain families the member may already hold the parsed number when a bound check fails
  // here.
  if (auto message = CheckIntText(pDX->m_pControls->GetControlText(id), rule, name, value)) {
    pDX->FailWith(id, *message);
  }
}

void ExchangeReal(CDataExchange* pDX, uint32_t id, const std::string& name, double& value, const SRealRule& rule) {
  if (!pDX->m_bSaveAndValidate) {
    if (pDX->HasControl(id)) pDX->m_pControls->SetControlText(id, FormatText("%.15g", value));
    return;
  }
  if (pDX->Failed() || !pDX->HasControl(id)) return;
  if (auto message = CheckRealText(pDX->m_pControls->GetControlText(id), rule, name, value)) {
    pDX->FailWith(id, *message);
  }
}

}  // namespace

void CDataExchange::FailWith(uint32_t id, const std::string& message) {
  ShowValidationError(m_dlgWnd, message);
  if (m_pControls) m_pControls->FocusAndSelect(id);
  m_bFailed = true;
}

void ShowValidationError(CWindow& dialog, const std::string& message) {
  dialog.MessageBox(message, dialog.GetWindowText(), EPromptKind::eError, eAnswerOk);
}

// For plain rules the target aliases the member, so text that parses but breaks a bound still
// lands in it. Bounds are checked before the sign: with a positive rule, min 1 and text "-2", the
// result is the at-least message and the member stays unchanged.
std::optional<std::string> CheckIntText(const std::string& text, const SIntRule& rule, const std::string& name,
                                        int& value) {
  // The positive families check a copy and write the member only on success.
  int parsed = value;
  int& target = rule.positive ? parsed : value;
  if (!ParseInt(text.c_str(), &target)) {
    return FormatText("Please enter a valid integer number for [%s].", name.c_str());
  }
  if (auto message = CheckBounds(target, rule.min, rule.max, name, kIntBounds)) return message;
  if (rule.positive) {
    // Zero passes, because only values below 0 are refused.
    if (parsed < 0) return FormatText("Please enter a positive integer number for [%s].", name.c_str());
    value = parsed;
  }
  return std::nullopt;
}

std::optional<std::string> CheckRealText(const std::string& text, const SRealRule& rule, const std::string& name,
                                         double& value) {
  // Parses straight into the member, so an out-of-bounds value stays there even when a message is
  // returned.
  if (!ParseReal(text.c_str(), &value)) {
    return FormatText("Please enter a valid real number for [%s].", name.c_str());
  }
  return CheckBounds(value, rule.min, rule.max, name, kRealBounds);
}

// The wrappers differ only in the rule {min, max, positive} they pass; {} means no bounds and no
// sign check.
void DDX_TextInt(CDataExchange* pDX, uint32_t id, const std::string& name, int& value) {
  ExchangeInt(pDX, id, name, value, {});
}
void DDX_TextIntMin(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int min) {
  ExchangeInt(pDX, id, name, value, {min, std::nullopt, false});
}
void DDX_TextIntMax(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int max) {
  ExchangeInt(pDX, id, name, value, {std::nullopt, max, false});
}
void DDX_TextIntRange(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int min, int max) {
  ExchangeInt(pDX, id, name, value, {min, max, false});
}
void DDX_TextPositiveInt(CDataExchange* pDX, uint32_t id, const std::string& name, int& value) {
  ExchangeInt(pDX, id, name, value, {std::nullopt, std::nullopt, true});
}
void DDX_TextPositiveIntMin(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int min) {
  ExchangeInt(pDX, id, name, value, {min, std::nullopt, true});
}
void DDX_TextPositiveIntMax(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int max) {
  ExchangeInt(pDX, id, name, value, {std::nullopt, max, true});
}
void DDX_TextPositiveIntRange(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int min, int max) {
  ExchangeInt(pDX, id, name, value, {min, max, true});
}
void DDX_TextReal(CDataExchange* pDX, uint32_t id, const std::string& name, double& value) {
  ExchangeReal(pDX, id, name, value, {});
}
void DDX_TextRealMin(CDataExchange* pDX, uint32_t id, const std::string& name, double& value, double min) {
  ExchangeReal(pDX, id, name, value, {min, std::nullopt});
}
void DDX_TextRealMax(CDataExchange* pDX, uint32_t id, const std::string& name, double& value, double max) {
  ExchangeReal(pDX, id, name, value, {std::nullopt, max});
}
void DDX_TextRealRange(CDataExchange* pDX, uint32_t id, const std::string& name, double& value, double min,
                       double max) {
  ExchangeReal(pDX, id, name, value, {min, max});
}

// Unlike the numeric exchanges, this also skips loading once the exchange has failed; saving
// copies the text as is, without checks.
void DDX_Text(CDataExchange* pDX, uint32_t id, std::string& value) {
  if (!pDX->HasControl(id) || pDX->Failed()) return;
  if (pDX->m_bSaveAndValidate) {
    value = pDX->m_pControls->GetControlText(id);
  } else {
    pDX->m_pControls->SetControlText(id, value);
  }
}

// Trims spaces and tabs at both ends, accepts one optional sign, then only digits. Example,
// signed: " -12 " becomes "-12", the loop gives 12, and the sign makes it -12.
std::optional<std::string> CheckWholeNumberText(const std::string& text, bool isUnsigned, std::optional<int64_t> min,
                                                std::optional<int64_t> max, int64_t& value) {
  const char* notANumber = isUnsigned ? "Please enter a positive integer." : "Please enter an integer.";
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return notANumber;
  const std::string digits = text.substr(begin, end - begin + 1);
  size_t i = (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
  // A lone "+" or "-" is refused, and an unsigned member refuses a leading "-" even for "-0".
  if (i == digits.size() || (isUnsigned && digits[0] == '-')) return notANumber;
  int64_t parsed = 0;
  for (; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return notANumber;
    parsed = parsed * 10 + (digits[i] - '0');
    // Stopping as soon as the magnitude passes 0xFFFFFFFF keeps the int64 from overflowing on long
    // digit runs.
    if (parsed > 0xFFFFFFFFLL) return notANumber;
  }
  if (digits[0] == '-') parsed = -parsed;
  const int64_t lowest = isUnsigned ? 0 : INT32_MIN;
  const int64_t highest = isUnsigned ? 0xFFFFFFFFLL : INT32_MAX;
  // For a signed member "2147483648" passes the digit loop but fails here, while "-2147483648" is
  // accepted.
  if (parsed < lowest || parsed > highest) return notANumber;
  if ((min && parsed < *min) || (max && parsed > *max)) {
    // A missing bound is shown as the type's limit: signed with only max 100 gives "between
    // -2147483648 and 100".
    return FormatText("Please enter an integer between %lld and %lld.", static_cast<long long>(min.value_or(lowest)),
                      static_cast<long long>(max.value_or(highest)));
  }
  value = parsed;
  return std::nullopt;
}

namespace {

// The member is widened to int64 as the start value and narrowed back only after every check
// passed, so a failure leaves it untouched.
template <class T>
void ExchangeWhole(CDataExchange* pDX, uint32_t id, T& value, std::optional<int64_t> min, std::optional<int64_t> max) {
  constexpr bool isUnsigned = std::is_unsigned_v<T>;
  if (!pDX->m_bSaveAndValidate) {
    if (pDX->HasControl(id)) {
      // Casting to int64 before to_string makes a uint32_t above INT32_MAX print as its positive
      // value.
      pDX->m_pControls->SetControlText(id, std::to_string(static_cast<int64_t>(value)));
    }
    return;
  }
  if (pDX->Failed() || !pDX->HasControl(id)) return;
  int64_t parsed = static_cast<int64_t>(value);
  if (auto message = CheckWholeNumberText(pDX->m_pControls->GetControlText(id), isUnsigned, min, max, parsed)) {
    pDX->FailWith(id, *message);
    return;
  }
  value = static_cast<T>(parsed);
}

}  // namespace

void DDX_TextWhole(CDataExchange* pDX, uint32_t id, int& value) { ExchangeWhole(pDX, id, value, {}, {}); }

void DDX_TextWholeRange(CDataExchange* pDX, uint32_t id, int& value, int min, int max) {
  ExchangeWhole(pDX, id, value, min, max);
}

void DDX_TextUnsignedRange(CDataExchange* pDX, uint32_t id, uint32_t& value, uint32_t min, uint32_t max) {
  ExchangeWhole(pDX, id, value, min, max);
}

// Needs a check control and skips both directions once the exchange failed; any non-zero value
// loads as checked.
void DDX_Check(CDataExchange* pDX, uint32_t id, int& value) {
  if (pDX->Failed() || !pDX->m_pControls || !pDX->m_pControls->HasCheckControl(id)) return;
  if (pDX->m_bSaveAndValidate) {
    value = pDX->m_pControls->GetControlCheck(id) ? 1 : 0;
  } else {
    pDX->m_pControls->SetControlCheck(id, value != 0);
  }
}

// When the int exchange is skipped, checked keeps its start value, so the bool stays as it was.
void DDX_Check(CDataExchange* pDX, uint32_t id, bool& value) {
  int checked = value ? 1 : 0;
  DDX_Check(pDX, id, checked);
  value = checked != 0;
}

// Only the first id is tested with HasCheckControl.
void DDX_Radio(CDataExchange* pDX, std::initializer_list<uint32_t> ids, int& value) {
  if (pDX->Failed() || !pDX->m_pControls || ids.size() == 0 || !pDX->m_pControls->HasCheckControl(*ids.begin())) {
    return;
  }
  int index = 0;
  // Saving takes the first checked button in order, or -1 when none is.
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (uint32_t id : ids) {
      if (pDX->m_pControls->GetControlCheck(id)) {
        value = index;
        break;
      }
      ++index;
    }
  } else {
    // Checks the button at position value and unchecks every other one, so -1 or an index past the
    // end leaves all of them unchecked.
    for (uint32_t id : ids) pDX->m_pControls->SetControlCheck(id, index++ == value);
  }
}
