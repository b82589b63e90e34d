#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

class CWindow;

// The controls a data exchange reads and writes: the dialog's face in the
// program, nothing in a headless run (every control is then missing, so an
// exchange changes nothing).
class IDataExchangeControls {
 public:
  virtual ~IDataExchangeControls() = default;
  virtual bool HasControl(uint32_t id) const = 0;
  virtual std::string GetControlText(uint32_t id) const = 0;
  virtual void SetControlText(uint32_t id, const std::string& text) = 0;
  // The edit that failed takes the focus with all its text selected.
  virtual void FocusAndSelect(uint32_t id) = 0;
  // Check boxes and radio buttons.
  virtual bool HasCheckControl(uint32_t /*id*/) const { return false; }
  virtual bool GetControlCheck(uint32_t /*id*/) const { return false; }
  virtual void SetControlCheck(uint32_t /*id*/, bool /*checked*/) {}
};

// One transfer between a dialog's controls and its members. Saving reads
// the controls and validates; loading writes the members into the controls.
// The first failing check shows its message, selects the control and fails
// the whole exchange.
class CDataExchange {
 public:
  CDataExchange(CWindow& dialog, IDataExchangeControls* controls, bool saveAndValidate)
      : m_dlgWnd(dialog), m_pControls(controls), m_bSaveAndValidate(saveAndValidate) {}

  CWindow& m_dlgWnd;
  IDataExchangeControls* m_pControls;
  bool m_bSaveAndValidate;

  bool HasControl(uint32_t id) const { return m_pControls && m_pControls->HasControl(id); }
  bool Failed() const { return m_bFailed; }
  // Shows the message (ShowValidationError), selects the control and fails.
  void FailWith(uint32_t id, const std::string& message);

 private:
  bool m_bFailed = false;
};

// Shows a validation message as an error box titled with the dialog's caption.
void ShowValidationError(CWindow& dialog, const std::string& message);

// Bounds and sign rule of an integer or real field; the check that fails
// first gives the message of the field's family.
struct SIntRule {
  std::optional<int> min;
  std::optional<int> max;
  bool positive = false;
};
struct SRealRule {
  std::optional<double> min;
  std::optional<double> max;
};

// Checks an edit's text under a rule. The value is written the way the
// exchange writes its member (the plain families parse straight into it,
// the positive ones only on success). Returns the message of the first
// failing check, or nothing.
std::optional<std::string> CheckIntText(const std::string& text, const SIntRule& rule, const std::string& name,
                                        int& value);
std::optional<std::string> CheckRealText(const std::string& text, const SRealRule& rule, const std::string& name,
                                         double& value);

// The exchanges of integer and real edits. Loading writes "%d" or 15
// significant digits into the edit.
void DDX_TextInt(CDataExchange* pDX, uint32_t id, const std::string& name, int& value);
void DDX_TextIntMin(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int min);
void DDX_TextIntMax(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int max);
void DDX_TextIntRange(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int min, int max);
void DDX_TextPositiveInt(CDataExchange* pDX, uint32_t id, const std::string& name, int& value);
void DDX_TextPositiveIntMin(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int min);
void DDX_TextPositiveIntMax(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int max);
void DDX_TextPositiveIntRange(CDataExchange* pDX, uint32_t id, const std::string& name, int& value, int min, int max);
void DDX_TextReal(CDataExchange* pDX, uint32_t id, const std::string& name, double& value);
void DDX_TextRealMin(CDataExchange* pDX, uint32_t id, const std::string& name, double& value, double min);
void DDX_TextRealMax(CDataExchange* pDX, uint32_t id, const std::string& name, double& value, double max);
void DDX_TextRealRange(CDataExchange* pDX, uint32_t id, const std::string& name, double& value, double min, double max);
// A plain text member.
void DDX_Text(CDataExchange* pDX, uint32_t id, std::string& value);

// The toolkit's own checks of whole-number edits: "Please enter an integer."
// (or "Please enter a positive integer." for an unsigned member) when the
// text is no number, "Please enter an integer between %d and %d." when it is
// out of bounds. A failing check keeps the member as it was.
std::optional<std::string> CheckWholeNumberText(const std::string& text, bool isUnsigned, std::optional<int64_t> min,
                                                std::optional<int64_t> max, int64_t& value);
void DDX_TextWhole(CDataExchange* pDX, uint32_t id, int& value);
void DDX_TextWholeRange(CDataExchange* pDX, uint32_t id, int& value, int min, int max);
void DDX_TextUnsignedRange(CDataExchange* pDX, uint32_t id, uint32_t& value, uint32_t min, uint32_t max);
// A check box: 1 checked, 0 not.
void DDX_Check(CDataExchange* pDX, uint32_t id, int& value);
void DDX_Check(CDataExchange* pDX, uint32_t id, bool& value);
// A radio group given by the ids of its buttons in order: the index of the
// checked one (-1 when none is).
void DDX_Radio(CDataExchange* pDX, std::initializer_list<uint32_t> ids, int& value);
