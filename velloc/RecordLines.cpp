/*
 * Turns one command or status record into the lines the text or array renderer writes.
 * DecodeRecordLines builds a CLineDecoder for each record. The decoder picks the record's layout
 * and checks its size and gate, then writes one line of the layout's fields or runs the routine of
 * the layout's shape, which can split one record into several lines, such as one per bank or
 * template. Records without a layout go to catch-all lines, which only the text form writes. A
 * line is added only when its table row is on, and each item carries text in the text form and a
 * number in the array form.
 */
#include "velloc/RecordLines.h"

#include <initializer_list>

#include "velloc/CodeNames.h"
#include "velloc/CommandTables.h"
#include "velloc/MessageRendering.h"
#include "velloc/NumberFormat.h"
#include "velloc/RecordLayouts.h"
#include "velloc/RecordView.h"
#include "velloc/StreamCodes.h"
#include "velloc/StreamFormat.h"

namespace velloc {
namespace {

class CLineDecoder {
 public:
  CLineDecoder(const CCommandTables& tables, CRecordView& view, ERenderForm form)
      : m_tables(tables), m_v(view), m_text(form == ERenderForm::kText) {}

  // A record whose selecting field lies past its end yields no lines at all.
  SRecordLines Decode() {
    SLayoutChoice choice = ChooseRecordLayout(m_v);
    if (m_v.Short()) return std::move(m_out);
    if (choice.layout) {
      Layout(*choice.layout);
    } else {
      CatchAll(choice.typeKnown);
    }
    return std::move(m_out);
  }

 private:
  bool On(int id) const { return RowIsOn(m_tables, id); }

  // m_layout is set before the size and gate checks because F, NewLine and the shape routines all
  // read it. A record shorter than minBytes or with a closed gate yields no lines.
  void Layout(const SRecordLayout& layout) {
    m_layout = &layout;
    if (!m_v.Require(layout.minBytes) || !GateOpen(layout.gate)) return;
    switch (layout.shape) {
      case ERecordShape::kOneLine:
        OneLine();
        break;
      case ERecordShape::kGroundAndTemplates:
        GroundAndTemplates();
        break;
      case ERecordShape::kReference:
        Reference();
        break;
      case ERecordShape::kTemplateStates:
        TemplateStates();
        break;
      case ERecordShape::kFilterBanks:
        FilterBanks();
        break;
      case ERecordShape::kElectrodeBanks:
        ElectrodeBanks();
        break;
      case ERecordShape::kTemplatePoints:
        TemplatePoints();
        break;
      case ERecordShape::kSpikesSelector:
        SpikesSelector();
        break;
      case ERecordShape::kImpedances:
        Impedances();
        break;
      case ERecordShape::kPsdValues:
        PsdValues();
        break;
      case ERecordShape::kTrackedPoints:
        TrackedPoints();
        break;
    }
  }

  // With mustBeZero false, a field value of 5 opens the gate and 0 closes it; with mustBeZero true
  // it is the other way round.
  bool GateOpen(const SRecordGate& gate) {
    if (gate.offset == 0) return true;
    bool zero = Raw(gate.type, gate.offset) == 0;
    return gate.mustBeZero == zero;
  }

  // Field reading and the value and text of a field.
  double Raw(EFieldType type, size_t offset) {
    switch (type) {
      case EFieldType::kI8:
        return m_v.I8(offset);
      case EFieldType::kI16:
        return m_v.I16(offset);
      case EFieldType::kU16:
        return m_v.U16(offset);
      case EFieldType::kI32:
        return m_v.I32(offset);
      case EFieldType::kU32:
        return m_v.U32(offset);
      case EFieldType::kF32:
        return m_v.F32(offset);
      case EFieldType::kChars:
        break;
    }
    return 0;
  }
  const SFieldLayout& F(size_t index) const { return m_layout->fields[index]; }
  double Raw(const SFieldLayout& f, size_t offset) { return Raw(f.type, offset); }
  double Raw(size_t index) { return Raw(F(index), F(index).offset); }

  // The offset is the caller's so that repeated slots (impedances, point axes) share one field's
  // conversion. Examples: kWholePer100 on -250 gives -2; kChannelIndexOrNone gives -1 for -1 and
  // 10005 for 5; kSecondsAndMicros with 1500000 microseconds and 3 seconds gives 4.5.
  double Value(const SFieldLayout& f, size_t offset) {
    switch (f.value) {
      case EFieldValue::kRaw:
        return Raw(f, offset);
      case EFieldValue::kPlusOne:
        return Raw(f, offset) + 1;
      case EFieldValue::kNonZero:
        return Raw(f, offset) != 0 ? 1 : 0;
      case EFieldValue::kPer10:
        return Raw(f, offset) / 10.0;
      case EFieldValue::kPer100:
        return Raw(f, offset) / 100.0;
      case EFieldValue::kPer1000:
        return Raw(f, offset) / 1000.0;
      case EFieldValue::kWholePer100:
        // Integer division, so the fraction is dropped before the value becomes a double.
        return m_v.I32(offset) / 100;
      case EFieldValue::kPlusNextFloat: {
        float first = m_v.F32(offset);
        // The sum is taken in float and only then widened.
        float sum = first + m_v.F32(offset + 4);
        return sum;
      }
      case EFieldValue::kChannelIndexOrNone: {
        int32_t index = m_v.I32(offset);
        return index == -1 ? -1.0 : static_cast<double>(index) + 10000;
      }
      case EFieldValue::kSecondsAndMicros:
        return m_v.U32(offset + 4) + m_v.U32(offset) / 1000000.0;
    }
    return 0;
  }

  // The value is the one Value produced. Only kAuto looks back at the record, to turn a -1 channel
  // index into "N/A".
  std::string Text(const SFieldLayout& f, size_t offset, double value) {
    switch (f.text) {
      case ETextForm::kAuto:
        if (f.value == EFieldValue::kChannelIndexOrNone && m_v.I32(offset) == -1) return "N/A";
        if (f.type == EFieldType::kF32 || f.value == EFieldValue::kPer10 || f.value == EFieldValue::kPer100 ||
            f.value == EFieldValue::kPer1000 || f.value == EFieldValue::kPlusNextFloat) {
          return FormatGeneral(value);
        }
        // Integer values pass through int64_t, so any fraction is dropped rather than rounded.
        return std::to_string(static_cast<int64_t>(value));
      case ETextForm::kGeneral:
        return FormatGeneral(value);
      case ETextForm::kFixed2:
        return FormatFixed(value, 2);
      case ETextForm::kFixed2OrHW:
        return value == 0 ? std::string("HW") : FormatFixed(value, 2);
      case ETextForm::kFixed6Spaced:
        return FormatFixed(value, 6) + " ";
      case ETextForm::kDirectionName:
        return LevelDirectionName(static_cast<int>(value));
      case ETextForm::kContactTypeName:
        return ContactTypeName(static_cast<int>(value));
      case ETextForm::kLevelDetection:
        return "LevelDetection";
    }
    return std::string();
  }

  // Lines and their items.
  SRecordLine& NewLine(int id) {
    // Each routine fills a line completely before it asks for the next one.
    SRecordLine& line = m_out.lines.emplace_back();
    line.tableId = id;
    if (m_layout) {
      line.arrayIdName = m_layout->arrayIdName;
      line.withSource = m_layout->withSource;
      // Only lines of a layout get a head of their own. Catch-all lines, where m_layout is still
      // null, keep the call's stamp and the default source and id name.
      if (m_text && m_layout->head != ETextHead::kCallStamp) {
        line.textHead = FormatTimeStampPrefix(m_v.U32(m_layout->stampOffset)) +
                        (m_layout->head == ETextHead::kOwnStampSpaced ? " ID=" : "ID=");
      }
    }
    return line;
  }
  // An item of the form: text items need a label, array items a name.
  void Item(SRecordLine& line, const char* label, const char* name, double value, std::string text) {
    // An item without a label is left out of the text line, and one without a name is left out of
    // the array line. Text items carry 0 as value, and array items carry empty text.
    if (m_text) {
      if (label) line.items.push_back({label, std::move(text), 0});
    } else if (name) {
      line.items.push_back({name, std::string(), value});
    }
  }
  void Item(SRecordLine& line, const char* label, const std::string& name, double value, std::string text) {
    Item(line, label, name.c_str(), value, std::move(text));
  }
  void IntItem(SRecordLine& line, const char* label, const char* name, int64_t value) {
    Item(line, label, name, static_cast<double>(value), m_text ? std::to_string(value) : std::string());
  }
  // The field's item with a value of the caller's.
  void FieldItem(SRecordLine& line, const SFieldLayout& f, double value, size_t offset) {
    // The form decides which of label or name must exist; without it the field has no item in this
    // form.
    if (m_text ? !f.label : !f.arrayName) return;
    Item(line, f.label, f.arrayName, value, m_text ? Text(f, offset, value) + f.textSuffix : std::string());
  }
  void FieldItem(SRecordLine& line, const SFieldLayout& f, double value) { FieldItem(line, f, value, f.offset); }
  // The field's own item.
  void FieldItem(SRecordLine& line, const SFieldLayout& f) {
    if (m_text ? !f.label : !f.arrayName) return;
    if (f.type != EFieldType::kChars) {
      FieldItem(line, f, Value(f, f.offset));
    } else if (m_text) {
      Item(line, f.label, f.arrayName, 0, m_v.Text(f.offset));
    } else {
      // One value per character, as a signed byte.
      size_t end = f.length ? f.offset + f.length : m_v.SizeBytes();
      for (size_t i = f.offset; i < end; ++i) Item(line, f.label, f.arrayName, m_v.I8(i), std::string());
    }
  }

  void OneLine() {
    if (!On(m_layout->tableId)) return;
    SRecordLine& line = NewLine(m_layout->tableId);
    // textOrder changes only the text line; the array line always keeps the order of the fields.
    if (m_text && !m_layout->textOrder.empty()) {
      for (uint8_t i : m_layout->textOrder) FieldItem(line, F(i));
    } else {
      for (const SFieldLayout& f : m_layout->fields) FieldItem(line, f);
    }
  }

  void GroundAndTemplates() {
    // Rows 205 and 102 hold the ground and template lines; with both off the record yields
    // nothing.
    bool groundOn = On(205), templatesOn = On(102);
    if (!groundOn && !templatesOn) return;
    // Set before the 0x10 tests, so it holds even when neither flag word yields a line.
    m_out.emptyIsDone = true;
    int templates = static_cast<int>(Raw(0)), ground = static_cast<int>(Raw(1)), channel = static_cast<int>(Raw(2));
    // Bit 0x10 of a flag word marks its lower bits as valid; the reported ground state is bit 0.
    if (groundOn && (ground & 0x10)) {
      SRecordLine& line = NewLine(205);
      FieldItem(line, F(2), channel);
      FieldItem(line, F(1), ground & 1);
    }
    // Template t's state is bit t-1. For flags 0x15, templates 1 to 4 report 1, 0, 1, 0.
    if (templatesOn && (templates & 0x10)) {
      for (int t = 1; t <= 4; ++t) {
        SRecordLine& line = NewLine(102);
        FieldItem(line, F(2), channel);
        IntItem(line, " T=", "TemplateNumber", t);
        IntItem(line, " Active=", "State", (templates >> (t - 1)) & 1);
      }
    }
  }

  // LParam: channel index in the high half, reference + 1 in the low half
  // (0: none); WParam: enabled bit 1 for bank 0, bit 0 for banks 1 and 2,
  // bit 2 for bank 3.
  void Reference() {
    if (!On(5)) return;
    uint32_t bits = m_v.U32(F(0).offset);
    int wParam = m_v.I16(F(1).offset);
    int index = static_cast<int>(bits >> 16), reference = static_cast<int>(bits & 0xFFFF);
    // Bank k's channel is index + 10000 + 128k. For LParam 0x00030005 (index 3, reference + 1 =
    // 5), bank 1 reports channel 10131 and reference 10132, since 5 + 9999 + 128 equals 5 - 1 +
    // 10000 + 128.
    for (int k = 0; k < 4; ++k) {
      SRecordLine& line = NewLine(5);
      FieldItem(line, F(0), index + 10000 + 128 * k);
      int bit = k == 0 ? 1 : k == 3 ? 2 : 0;
      IntItem(line, " Ref=", "RefChannelID", reference == 0 ? 0 : reference + 9999 + 128 * k);
      // With no reference the enabled state keeps its array column, as 0, but is left out of the
      // text.
      Item(line, reference == 0 ? nullptr : F(1).label, F(1).arrayName, reference == 0 ? 0 : (wParam >> bit) & 1,
           m_text ? std::to_string((wParam >> bit) & 1) : std::string());
    }
  }

  void TemplateStates() {
    if (!On(102)) return;
    double channel = Raw(0);
    for (int t = 1; t <= 4; ++t) {
      SRecordLine& line = NewLine(102);
      FieldItem(line, F(0), channel);
      IntItem(line, " T=", "TemplateNumber", t);
      // The states follow the first one at two-byte steps, and each is read with the first state's
      // type.
      FieldItem(line, F(1), Raw(F(1), F(1).offset + 2 * (t - 1)));
    }
  }

  // Writes three lines in bank order 0, 2, 3, at index + 10000, + 10256 (10000 + 2·128) and +
  // 10384 (10000 + 3·128). Bank 3 always reports its high-pass filter as the hardware's.
  void FilterBanks() {
    if (!On(4)) return;
    int index = static_cast<int>(Raw(4));
    double lowPass0 = Raw(0), highPass0 = Raw(1), highPass2 = Raw(2), lowPass23 = Raw(3);
    bool lowPass0Present = Raw(5) != 0, lowPass3Present = Raw(6) != 0;
    // A filter that is absent or 0 is the hardware's: "HW" in text, 0 in arrays.
    auto filter = [&](SRecordLine& line, const SFieldLayout& f, bool present, double value) {
      std::string text = !m_text ? std::string() : present ? Text(f, f.offset, value) : std::string("HW");
      Item(line, f.label, f.arrayName, present ? value : 0, std::move(text));
    };
    SRecordLine& bank0 = NewLine(4);
    FieldItem(bank0, F(4), index + 10000);
    filter(bank0, F(0), lowPass0Present, lowPass0);
    filter(bank0, F(1), highPass0 != 0, highPass0);
    SRecordLine& bank2 = NewLine(4);
    FieldItem(bank2, F(4), index + 10256);
    // The bank-2 low-pass filter has no presence flag and is always reported as its value.
    FieldItem(bank2, F(3), lowPass23);
    filter(bank2, F(2), highPass2 != 0, highPass2);
    SRecordLine& bank3 = NewLine(4);
    FieldItem(bank3, F(4), index + 10384);
    filter(bank3, F(3), lowPass3Present, lowPass23);
    filter(bank3, F(1), false, 0);
  }

  void ElectrodeBanks() {
    int16_t channelId = static_cast<int16_t>(Raw(0));
    const int rows[] = {200, 205, 202, 201, 203};
    bool anyOn = false;
    for (int row : rows) anyOn = anyOn || On(row);
    // A negative channel id, or all five rows off, yields no lines, so ChannelIdToIndex never sees
    // a negative id.
    if (channelId < 0 || !anyOn) return;
    int index = ChannelIdToIndex(channelId);
    // Lines come bank by bank: all rows of bank 0, then all of bank 1, and so on. Each row is
    // checked on its own, so a row that is off drops its lines only.
    for (int k = 0; k < 4; ++k) {
      double c = index + 10000 + 128 * k;
      auto line = [&](int id, std::initializer_list<std::pair<size_t, double>> items) {
        if (!On(id)) return;
        SRecordLine& l = NewLine(id);
        FieldItem(l, F(0), c);
        for (auto [field, value] : items) FieldItem(l, F(field), value);
      };
      line(200, {{1, Value(F(1), F(1).offset)}});
      line(205, {{2, Value(F(2), F(2).offset)}});
      // The pre-amplifier gain counts only when the pre-amplifier is present; otherwise it is
      // reported as 0.
      line(202, {{3, Raw(4) != 0 ? Raw(3) : 0}});
      line(201, {{5, Raw(5)}});
      line(203, {{6, Raw(6)}, {7, Raw(7)}});
    }
  }

  // Only the points that lie inside the record are read.
  void TemplatePoints() {
    // Points are 4-byte slots, with the amplitude at amplitude.offset + 4i and the position at
    // position.offset + 4i.
    if (!On(100)) return;
    const SFieldLayout &amplitude = F(3), &position = F(4);
    int count = static_cast<int>(Raw(2));
    int n = 0;
    while (n < count && m_v.Has(amplitude.offset + 4 * static_cast<size_t>(n), 4)) ++n;
    SRecordLine& line = NewLine(100);
    FieldItem(line, F(0));
    FieldItem(line, F(1));
    std::string points;
    for (int i = 0; i < n && m_text; ++i) {
      if (i) points += ',';
      points += "(" + std::to_string(m_v.I16(position.offset + 4 * i)) + "," +
                std::to_string(m_v.I16(amplitude.offset + 4 * i)) + ")";
    }
    // In text the points are written as (position,amplitude) pairs joined by commas, or "None"
    // when n is 0.
    Item(line, F(2).label, F(2).arrayName, n, points.empty() ? std::string("None") : points);
    for (int i = 0; i < n && !m_text; ++i) {
      // Array names carry the point's index, so each point gets its own pair of columns, such as
      // the position name followed by 0.
      Item(line, nullptr, position.arrayName + std::to_string(i), Raw(position, position.offset + 4 * i), "");
      Item(line, nullptr, amplitude.arrayName + std::to_string(i), Raw(amplitude, amplitude.offset + 4 * i), "");
    }
  }

  // The fields after the enabled flag count only while it is set.
  void SpikesSelector() {
    if (!On(103)) return;
    constexpr size_t kEnabled = 3;
    bool enabled = Raw(kEnabled) != 0;
    SRecordLine& line = NewLine(103);
    for (size_t i = 0; i < m_layout->fields.size(); ++i) {
      // Fields 0 to 3, including the flag itself, are always reported. Later fields keep their
      // array columns as 0 when the flag is clear, so the array line keeps the same width.
      if (i <= kEnabled || enabled) {
        FieldItem(line, F(i));
      } else {
        Item(line, nullptr, F(i).arrayName, 0, std::string());
      }
    }
  }

  void Impedances() {
    if (!On(204)) return;
    const SFieldLayout& impedance = F(1);
    int mask = static_cast<int>(Raw(0));
    int index = ChannelIdToIndex(static_cast<int>(Raw(2)));
    // Each of the 16 mask bits is a contact whose u32 impedance lies at the first impedance's
    // offset + 4i. A contact counts only when its bit is set and its impedance is nonzero.
    for (int i = 0; i < 16; ++i) {
      size_t offset = impedance.offset + 4 * static_cast<size_t>(i);
      if (!(mask & (1 << i)) || m_v.U32(offset) == 0) continue;
      for (int k = 0; k < 4; ++k) {
        SRecordLine& line = NewLine(204);
        // For mask 0x5 with contact 2 nonzero, bank 1 reports channel index + 10000 + 2 + 128.
        FieldItem(line, F(2), index + 10000 + i + 128 * k);
        FieldItem(line, impedance, Value(impedance, offset), offset);
      }
    }
  }

  // Only the values that lie inside the record are read.
  void PsdValues() {
    if (!On(413)) return;
    constexpr size_t kCount = 5, kFirstValue = 6;
    const SFieldLayout& first = F(kFirstValue);
    int count = static_cast<int>(Raw(kCount));
    int n = 0;
    while (n < count && m_v.Has(first.offset + 2 * static_cast<size_t>(n), 2)) ++n;
    SRecordLine& line = NewLine(413);
    for (size_t i = 0; i < kCount; ++i) FieldItem(line, F(i));
    // The array reports how many values were read, while the text shows the record's own count.
    Item(line, F(kCount).label, F(kCount).arrayName, n, std::to_string(count));
    for (int j = 0; j < n; ++j) {
      double value = Raw(first, first.offset + 2 * static_cast<size_t>(j));
      // Each value's text is its index, then "]= " and the value, written after the first value's
      // label.
      Item(line, first.label, first.arrayName + std::to_string(j), value,
           m_text ? std::to_string(j) + "]= " + std::to_string(static_cast<int64_t>(value)) : std::string());
    }
  }

  void TrackedPoints() {
    if (!On(250)) return;
    constexpr size_t kFirstPoint = 5;
    SRecordLine& line = NewLine(250);
    for (size_t i = 0; i < kFirstPoint; ++i) FieldItem(line, F(i));
    const char* const axes[] = {"_X", "_Y", "_Z"};
    const char* const textLabels[] = {nullptr, ",", ","};
    // From field 5 the fields come in pairs of flag and x; a trailing unpaired field is skipped.
    for (size_t p = kFirstPoint; p + 1 < m_layout->fields.size(); p += 2) {
      const SFieldLayout &flag = F(p), &x = F(p + 1);
      bool valid = Raw(p) != 0;
      FieldItem(line, flag);
      for (size_t a = 0; a < 3; ++a) {
        size_t offset = x.offset + 4 * a;
        double value = valid ? Value(x, offset) : 0;
        // A point whose flag is clear has no coordinate text, and 0 in its three array columns. A
        // valid point's text runs from x's label through two "," labels to a closing ")".
        const char* label = !valid ? nullptr : a == 0 ? x.label : textLabels[a];
        Item(line, label, std::string(x.arrayName) + axes[a], value,
             m_text && valid ? FormatGeneral(value) + (a == 2 ? ")" : "") : std::string());
      }
    }
  }

  // Catch-all lines (id 0) of the text: the row and every override lookup
  // must be nonzero (an absent override counts as allowed).
  bool CatchAllOn(std::initializer_list<int> overrideLookups) const {
    // An override lookup of 0 blocks the line; any other value, including the table's answer for
    // an absent entry, allows it.
    if (!On(0)) return false;
    for (int lookup : overrideLookups) {
      if (lookup == 0) return false;
    }
    return true;
  }
  int Override(int table, int key) const { return m_tables.LookupStatus(table, key); }

  void CatchAll(bool typeKnown) {
    char kind = m_v.Kind();
    // The type is the i16 at offset 4 of every record kind; the catch-all reads fixed offsets
    // rather than a layout.
    int16_t type = m_v.I16(4);
    bool command = kind == 'M';
    // A generic status message marks an empty array output as done, but not an empty text output.
    if (!command && type == E_Status_Generic_Message) m_out.emptyIsDone = !m_text;
    if (!m_text) return;
    // A type with no layout at all gets a line with only its type's name, if the type's override
    // allows it.
    if (!typeKnown) {
      int table = command ? CCommandTables::kCommandTypeOverrides : CCommandTables::kStatusTypeOverrides;
      if (!CatchAllOn({Override(table, type)})) return;
      SRecordLine& line = NewLine(0);
      Item(line, command ? " CmdID=" : " StatusID=", nullptr, 0,
           command ? CommandTypeToText(type) : StatusTypeToText(type));
      return;
    }
    // Module parameter commands are checked against row 0 alone, without override tables.
    if (command && type == E_Command_Module_Params) {
      if (!On(0)) return;
      SRecordLine& line = NewLine(0);
      IntItem(line, " CmdID=", nullptr, E_Command_Module_Params);
      IntItem(line, " ModuleType=", nullptr, m_v.U16(6));
      return;
    }
    bool genericMessage = command ? type == E_Command_Generic_Message : type == E_Status_Generic_Message;
    // Any other known type without a layout yields no catch-all line.
    if (!genericMessage) return;
    int16_t code = m_v.I16(6);
    int table = command ? CCommandTables::kCommandTypeOverrides : CCommandTables::kStatusTypeOverrides;
    // Both the type's override and the message code's override must allow the line.
    if (!CatchAllOn({Override(table, type), Override(CCommandTables::kMessageCodeOverrides, code)})) return;
    SRecordLine& line = NewLine(0);
    Item(line, command ? " CmdID=" : " StatusID=", nullptr, 0,
         command ? CommandTypeToText(type) : StatusTypeToText(type));
    Item(line, " MsgCode=", nullptr, 0, GenMessageCodeToText(code));
    IntItem(line, " LParam=", nullptr, m_v.I32(8));
    IntItem(line, " WParam=", nullptr, m_v.I16(12));
  }

  const CCommandTables& m_tables;
  CRecordView& m_v;
  bool m_text;
  const SRecordLayout* m_layout = nullptr;
  SRecordLines m_out;
};

}  // namespace

// A new decoder for each record, so m_layout and the output never carry over from one record to
// the next.
SRecordLines DecodeRecordLines(const CCommandTables& tables, CRecordView& view, ERenderForm form) {
  return CLineDecoder(tables, view, form).Decode();
}

}  // namespace velloc
