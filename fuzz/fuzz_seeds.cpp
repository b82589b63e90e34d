// Writes the seed corpus of a fuzz target into a folder, each seed made by
// the program's own writers or the test recording builders.
// Usage: fuzz_seeds TARGET FOLDER (targets without seeds get none).

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/ProgramSettings.h"
#include "dialogs/DlgBatch.h"
#include "filters/FilterFileLsm.h"
#include "filters/Pipe.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/MatioSeedWriter.h"
#include "platform/mat/MatFile.h"
#include "platform/mat/MxArray.h"
#include "postprocessing/ConversionWorkspace.h"
#include "recording/MatrixFile.h"
#include "tests/postprocessing/PlantedRecording.h"
#include "tests/support/MapFileBuilder.h"
#include "tests/support/WalkRecordings.h"
#include "velloc/Velloc.h"

using namespace mapbuild;

namespace {

bool SaveText(const std::string& path, const std::string& text) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fclose(out) == 0 && written;
}

// A two-board MapFormat 4 file with every record kind and a one-board
// MapFormat 3 file.
bool MapSeeds(const std::string& folder) {
  {
    CMapFileBuilder b;
    b.Header({.mapFormat = 4});
    b.System({.boards = 2, .groups = 1});
    b.Board({.channelRecords = 5, .analogIn = 2, .digitalIn = 1, .triggerRecords = 1, .portRecords = 2});
    b.Channel(Continuous(10001, "Ch1", 10));
    b.Channel(Level(10002, "Spikes", 0.5f, 1.0f));
    SChannelFields e{.kind = EChannelKind::eExternalTrigger, .number = 10003, .name = "Ext", .triggerId = 10001};
    b.Channel(e);
    SChannelFields w{.kind = EChannelKind::eWindowDiscriminator, .number = 10004, .name = "Win"};
    b.Channel(w);
    b.CompactDigital(11001, 1.0f, "Din");
    b.Trigger({.id = 10001, .members = {{10001, 1}, {10002, 2}}});
    b.Skipped('F');
    b.Port({.layout = 4, .id = 12000, .name = "Port0"});
    b.Port({.layout = 4, .id = 12001, .name = "Port1"});
    b.Board({.channelRecords = 2, .analogIn = 1, .digitalIn = 16, .portRecords = 1});
    b.Channel(Continuous(20001, "B2", 6));
    b.Channel(Digital(21001, "D"));
    b.Port({.layout = 4, .id = 22000, .name = "P"});
    b.Group({.subGroupRecords = 2});
    b.SubGroup({.members = {10001, 10002}});
    b.SubGroup({.id = 2, .current = 1, .members = {20001}});
    for (int i = 0; i < 4; ++i) {
      b.BoardData(1, CBoardItems()
                         .Analog(10001, {1, 2, 3, 4, 5, 6, 7, 8}, 5)
                         .Digital(11001, 9, 1)
                         .Port(12000, 3, 4)
                         .Erase(10001, 1, 5)
                         .Restart(2));
      b.AnalogData(20001, {1, 2, 3, 4}, 100);
      b.Mark(10001, 5);
    }
    b.EndMark();
    b.Save(folder + "two_boards.mpx");
  }
  {
    CMapFileBuilder b;
    b.Header({.appVersion = 53, .mapFormat = 3});
    b.System({.boards = 1, .groups = 1});
    b.Board({.channelRecords = 3, .analogIn = 1, .digitalIn = 20, .newLayout = false, .portRecords = 2});
    b.Channel(Continuous(10001, "A", 66));
    SChannelFields d = Digital(11017, "D17");
    d.newDigitalLayout = true;
    b.Channel(d);
    b.Port({.layout = 2, .id = 0, .name = "P0"});
    b.Port({.layout = 2, .id = 1, .name = "P1"});
    b.Group({.subGroupRecords = 1});
    b.SubGroup({.members = {10001}});
    b.BoardData(1, CBoardItems().Analog(10001, std::vector<int16_t>(64, 3), 5).Port(12001, 3, 4));
    b.EndMark();
    b.Save(folder + "one_board.map");
  }
  // One 44 kHz channel, a block at the start and one secondsOn later, in a
  // window ending at endTime.
  const auto wideWindow = [&folder](double endTime, uint32_t secondsOn, const std::string& name) {
    CMapFileBuilder b;
    b.Header({.startTime = 0.0, .endTime = endTime, .mapFormat = 3});
    b.System({.boards = 1, .groups = 0});
    b.Board({.channelRecords = 1, .analogIn = 1});
    SChannelFields channel = Continuous(10001, "Wide", 66);
    channel.rateKHz = 44.0f;
    b.Channel(channel);
    b.AnalogData(10001, std::vector<int16_t>(64, 7), 10);
    b.AnalogData(10001, std::vector<int16_t>(64, -7), 44000u * secondsOn);
    b.EndMark();
    b.Save(folder + name);
  };
  // A time window of a million seconds (header end) holding two blocks, the
  // second far ahead: the MATLAB export's memory follows the blocks.
  wideWindow(1e6, 90000u, "wide_window.map");
  // A window the export writes whole (4,000 s at 44 kHz, 352 MB of samples,
  // mostly zeros): more than a fuzz target may allocate at once, so the
  // variable must be streamed.
  wideWindow(4000.0, 3999u, "wide_window_352m.map");
  return true;
}

// A matrix of three columns (two rates, a spike column), its first input
// byte choosing every text header line.
bool MatrixSeeds(const std::string& folder) {
  SMatrixRecording recording;
  recording.uAppVersion = 0x0305;
  recording.uYear = 2024;
  recording.uMonth = 3;
  recording.uDay = 5;
  recording.uWeekday = 3;
  const std::vector<SMatrixColumn> columns = {
      {10001, 0, 4.0f, 40, 40, 100}, {10002, 0, 1.0f, 40, 40, 25}, {11001, 4, 4.0f, 1, 1, 102}};
  const std::string mtc = folder + "matrix.mtc";
  CMatrixFile matrix;
  if (!matrix.Create(mtc, columns, recording)) return false;
  for (uint32_t i = 0; i < 12; ++i) {
    matrix.WriteChannelSamples(10001, i, static_cast<int16_t>(i * 3), i == 4);
    if (i % 4 == 0) matrix.WriteChannelSamples(10002, i / 4, static_cast<int16_t>(-i), 0);
  }
  matrix.WriteChannelSamples(11001, 6, 1, 0);
  if (!matrix.Close()) return false;
  std::FILE* in = std::fopen(mtc.c_str(), "rb");
  if (!in) return false;
  std::string bytes(1, '\x1F');
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  std::fclose(in);
  std::remove(mtc.c_str());
  return SaveText(folder + "matrix_seed", bytes);
}

// A MAT file with a scalar, a matrix, a text and a structure, by our own
// writer; structures and cells nested in each other by matio, in MAT 5 with
// and without compression and in MAT 7.3.
bool MatSeeds(const std::string& folder) {
  using matseeds::ELayout;
  if (!matseeds::WriteNestedVariables(folder + "nested.mat", ELayout::eMat5) ||
      !matseeds::WriteNestedVariables(folder + "nested_compressed.mat", ELayout::eMat5Compressed) ||
      !matseeds::WriteNestedVariables(folder + "nested_v73.mat", ELayout::eMat73))
    return false;
  MATFile* file = matOpen((folder + "variables.mat").c_str(), "w");
  if (!file) return false;
  mxArray* scalar = mxCreateDoubleScalar(2.5);
  mxArray* matrix = mxCreateDoubleMatrix(2, 3, mxREAL);
  mxArray* text = mxCreateString("Ch1");
  const char* fields[] = {"KHz", "Name"};
  const mwSize dims[] = {1, 1};
  mxArray* structure = mxCreateStructArray(2, dims, 2, fields);
  mxSetField(structure, 0, "KHz", mxCreateDoubleScalar(44.0));
  mxSetField(structure, 0, "Name", mxCreateString("A1"));
  matPutVariable(file, "Scalar", scalar);
  matPutVariable(file, "Matrix", matrix);
  matPutVariable(file, "Text", text);
  matPutVariable(file, "Info", structure);
  for (mxArray* array : {scalar, matrix, text, structure}) mxDestroyArray(array);
  return matClose(file) == 0;
}

// Section, key and value up to a NUL each, then the ini file.
bool ProfileSeeds(const std::string& folder) {
  const std::string names = std::string("Settings") + '\0' + "Strobe Event" + '\0' + "12001" + '\0';
  return SaveText(folder + "settings", names +
                                           "[Settings]\r\nStrobe Event=12000\r\n[MATLAB]\r\nmin gap size=10000\r\n"
                                           "Variables in struct=1\r\n[Convert To Text Options]\r\nCMD Count=2\r\n"
                                           "CMD0=102,1\r\nCMD1=150,0\r\n[Recent File List]\r\nFile1=/a/rec.map\r\n") &&
         SaveText(folder + "quoted",
                  std::string("S") + '\0' + "k" + '\0' + '\0' + "[S]\nk=\"v\"\n; note\n[T]\nk=-17x\n");
}

// A workspace saved by the program, and a hand-written one with CRLF.
bool WorkspaceSeeds(const std::string& folder) {
  CConversionWorkspace w;
  w.SetPath(folder + "saved");
  w.SetInputFolder("/data/in");
  w.SetStrobedPort(12000);
  SConversionChannelParams c;
  c.SetChannelId(10001);
  c.SetChannelType(4);
  c.SetChannelName("Elec1");
  c.SetSegmentedChannelName("Elec1_s");
  w.SetChannelParams(c, 1);
  SConversionChannelParams d;
  d.SetChannelId(11001);
  d.SetChannelType(7);
  d.SetAnalogChannelId(10001);
  w.SetChannelParams(d, 1);
  return w.Save() == 1 && SaveText(folder + "hand",
                                   "[Sort and Conversion Options]\r\nCompany=Corvent Eng.\r\nFile Type=Post Processing "
                                   "And Conversion Settings\r\n[Post Processing Channels]\r\nChannels Count=2\r\n"
                                   "[PP Channel 1]\r\nChannel Type=4\r\nRMS Factor=x\r\n[PostProcessing]\r\n"
                                   "Default Mapping Count=1\r\nAnalog1=10001\r\nDigital1=11001\r\n");
}

bool ListSeeds(const std::string& folder) {
  return SaveText(folder + "list", "rec.map\r\nREC2.MPX\nsub\\old.map\n\n/abs/x.map");
}

std::string ReadBytes(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return {};
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
  std::fclose(in);
  return bytes;
}

// Each map seed with a tail: the pipe's block size and count taken from its end.
// Every recording of the walk table (tests/support/WalkRecordings), the
// damaged ones with the same damage every reader must read alike, each
// followed by suffix (what a target takes from the end of its input).
bool WalkTableSeeds(const std::string& folder, const std::string& suffix = "") {
  int n = 0;
  for (const walkfiles::SWalkRecording& recording : walkfiles::WalkRecordings()) {
    const std::string bytes(recording.file.Bytes().begin(), recording.file.Bytes().end());
    if (!SaveText(folder + "walk_" + std::to_string(++n) + recording.extension, bytes + suffix)) return false;
  }
  return true;
}

// The map file seeds and the walk table.
bool MapAndWalkSeeds(const std::string& folder) { return MapSeeds(folder) && WalkTableSeeds(folder); }

bool MapSourceSeeds(const std::string& folder) {
  if (!MapSeeds(folder)) return false;
  const std::string blocks("\x02\x00\x10", 3);
  for (const char* name : {"two_boards.mpx", "one_board.map"}) {
    const std::string path = folder + name;
    if (!SaveText(path, ReadBytes(path) + blocks)) return false;
  }
  return WalkTableSeeds(folder, blocks);
}

// Parts of a several-file input, marked as the targets cut them.
std::string Parts(const std::vector<std::string>& parts) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) joined += (i ? fuzzing::kPartMarker : "") + parts[i];
  return joined;
}

// One channel of 100 samples at 1 kHz as the import expects it, by our own
// writer; the same with a structure and a cell beside it by matio, in MAT 5
// with and without compression and in MAT 7.3.
bool MatImportSeeds(const std::string& folder) {
  using matseeds::ELayout;
  if (!matseeds::WriteImportVariables(folder + "with_unknown.mat", ELayout::eMat5) ||
      !matseeds::WriteImportVariables(folder + "with_unknown_compressed.mat", ELayout::eMat5Compressed) ||
      !matseeds::WriteImportVariables(folder + "with_unknown_v73.mat", ELayout::eMat73))
    return false;
  MATFile* file = matOpen((folder + "one_channel.mat").c_str(), "w");
  if (!file) return false;
  mxArray* names = mxCreateString("Left");
  mxArray* sizes = mxCreateDoubleScalar(100.0);
  mxArray* rate = mxCreateDoubleScalar(1.0);
  mxArray* start = mxCreateDoubleScalar(0.5);
  mxArray* samples = mxCreateDoubleMatrix(1, 100, mxREAL);
  for (int i = 0; i < 100; ++i) mxGetPr(samples)[i] = (i * 37) % 200 - 100.0;
  matPutVariable(file, "ch_name", names);
  matPutVariable(file, "sizes", sizes);
  matPutVariable(file, "samplingrate", rate);
  matPutVariable(file, "starttime", start);
  matPutVariable(file, "data", samples);
  for (mxArray* array : {names, sizes, rate, start, samples}) mxDestroyArray(array);
  return matClose(file) == 0;
}

// A batch options file written by the program, the converter's defaults
// and the map seeds (the bytes are read all three ways).
bool ConverterSeeds(const std::string& folder) {
  SBatchOptionsFile options;
  options.targetFolder = "/out";
  options.analogPins = "0,3,5-12";
  options.digitalPins = "1-4";
  options.rows = {{"/data/a.map", true, false, true}, {"/data/b.mpx", false, true, false}};
  return WriteBatchOptionsFile(folder + "options.ini", options) &&
         SaveText(folder + "defaults",
                  "[Output Formats]\nWave=1\nText=1\n[Output Folder]\nFolder=/out\n"
                  "[Selected Channels]\nChannels Count=2\nChannel0=10001\nChannel1=0\n") &&
         MapSeeds(folder);
}

// A recording of two 20 kHz channels in two data records each, as merges take them.
std::string MergeRecording() {
  const std::string path = "/tmp/sorvale_merge_seed.map";
  CMapFileBuilder b;
  b.Header({.appVersion = 60, .startTime = 0.0, .endTime = 1.0, .mapFormat = 3});
  b.System({.boards = 1, .groups = 0});
  b.Board({.channelRecords = 2, .analogIn = 2, .digitalIn = 0, .portRecords = 0});
  for (uint16_t number : {10001, 10002}) {
    SChannelFields channel = Continuous(number, "C" + std::to_string(number), 34);
    channel.rateKHz = 20.0f;
    b.Channel(channel);
  }
  for (uint32_t part = 0; part < 2; ++part) {
    CBoardItems items;
    for (int16_t j = 0; j < 2; ++j)
      items.Analog(int16_t(10001 + j), std::vector<int16_t>(32, int16_t(j * 100 + 3)), part * 32);
    b.BoardData(1, items);
  }
  b.EndMark();
  b.Save(path);
  std::string bytes = ReadBytes(path);
  std::remove(path.c_str());
  return bytes;
}

// A recording merged side by side and one after another with settings.
bool MergeSeeds(const std::string& folder) {
  const std::string map = MergeRecording();
  return SaveText(folder + "recording.map", map) &&
         SaveText(folder + "parallel",
                  Parts({map, "[SaveOptions]\nPlx=1\nMap=1\n", "[Merging]\nMax Size=2\nMax Time=1\n", "",
                         std::string("\x00\x08\x10\x01\x00\x02", 6)})) &&
         SaveText(folder + "consecutive",
                  Parts({map, "", "", "rec.map\n", std::string("\x03\x00\x00\x00\x01\x00\x00\x00\x00", 9)}));
}

// A recording with planted spikes and the workspace that detects them.
bool PostProcessingSeeds(const std::string& folder) {
  const std::string map = folder + "planted.map", workspace = folder + "planted.ini";
  planted::WriteRecording(map, {300, 900, 1500}, 8, {301, 901});
  if (!planted::WriteWorkspace(workspace, "/out", "Elec1")) return false;
  const std::string with = Parts({ReadBytes(map), ReadBytes(workspace), "rec.map\n", ""});
  const std::string without = Parts({ReadBytes(map), ReadBytes(workspace)});
  std::remove(workspace.c_str());
  return SaveText(folder + "planted", with) && SaveText(folder + "planted_no_list", without);
}

// The keys of a settings file as the target takes them: section TAB key TAB
// value, one a line.
std::string KeysOf(const std::string& text) {
  std::string keys, section;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (const size_t eq = line.find('='); eq != std::string::npos) {
      keys += section + "\t" + line.substr(0, eq) + "\t" + line.substr(eq + 1) + "\n";
    }
  }
  return keys;
}

// A settings file as a writer of the program left it, and the keys the same
// writer writes into it next time: each pair written by the writer itself.
bool SettingsWriteSeed(const std::string& folder, const std::string& name,
                       const std::function<bool(const std::string&, int)>& write) {
  const std::string first = folder + name + ".first", second = folder + name + ".second";
  const bool written = write(first, 0) && write(second, 1);
  const std::string seed = Parts({ReadBytes(first), KeysOf(ReadBytes(second))});
  std::remove(first.c_str());
  std::remove(second.c_str());
  return written && SaveText(folder + name, seed);
}

// Small settings files of the program's writers (batch options, Sorvale.ini,
// a workspace) and the keys they write next, and a few sections written
// anew. Small, so that the target runs hundreds of inputs a second: large
// files are the settings bench's (bench/SettingsWriteBench.cpp).
bool SettingsWriteSeeds(const std::string& folder) {
  const auto batch = [](const std::string& path, int version) {
    SBatchOptionsFile options;
    options.targetFolder = version ? "/out/later" : "/out";
    options.analogPins = version ? "0-3" : "0,3,5-12";
    for (int i = 0; i < 6 + 3 * version; ++i)
      options.rows.push_back({"/data/rec" + std::to_string(i) + ".map", i % 2 == version, i % 3 == 0, version == 1});
    return WriteBatchOptionsFile(path, options);
  };
  const auto program = [](const std::string& path, int version) {
    SProgramSettings settings;
    settings.m_nStrobeEvent = version ? 12001 : 12000;
    settings.exports.minGapSize = version ? 250 : 10000;
    settings.exports.variablesInStruct = version;
    return SaveProgramSettings(path, settings);
  };
  const auto workspace = [](const std::string& path, int version) {
    CConversionWorkspace w;
    w.SetPath(path);
    w.SetInputFolder(version ? "/data/later" : "/data/in");
    w.SetStrobedPort(12000 + version);
    for (int i = 0; i <= version; ++i) {
      SConversionChannelParams c;
      c.SetChannelId(10001 + i);
      c.SetChannelType(4);
      c.SetChannelName("Elec" + std::to_string(i + 1));
      w.SetChannelParams(c, i + 1);
    }
    return w.Save() == 1;
  };
  return SettingsWriteSeed(folder, "batch_options", batch) && SettingsWriteSeed(folder, "sorvale_ini", program) &&
         SettingsWriteSeed(folder, "workspace", workspace) &&
         SaveText(folder + "sections", Parts({"; settings\n[Main]\nA=1\n\n\n[Other]\nB=2\n[main]\nC=3\n",
                                              "main\ta\t10\nThird\tx\t1\nOther\tnew\tv\nThird\ty\t2\nMain\tC\t4\n"}));
}

// Selections after the fixed fields: a channel list for each batch format
// (first byte), pin lists for the slash form.
bool CommandLineRunSeeds(const std::string& folder) {
  return SaveText(folder + "text", std::string(1, '\0') + "10001,10003-10004,11001=") &&
         SaveText(folder + "matlab", std::string(1, '\3') + "10002-10003=") &&
         SaveText(folder + "matrix", std::string(1, '\2') + "=") &&
         SaveText(folder + "slash", std::string(1, '\5') + "0-2\\0") &&
         SaveText(folder + "slash_all", std::string(1, '\5') + "\\");
}

bool CommandLineSeeds(const std::string& folder) {
  return SaveText(folder + "batch", "=rec.map#list.lsm=Matlab=/out/=1,3-5,10001") &&
         SaveText(folder + "slash", "rec.map\\out.mat\\1-4\\2") && SaveText(folder + "open", "rec.map  ");
}

// Stream records as the acquisition system writes them (a text message as
// the demo recording holds, a motor command, an electrode, a filter and a
// frame status), each followed by the options velloc_fuzz takes from the end
// of its input: item length, name count, value count, text length, no time
// stamp, table settings.
bool VellocSeeds(const std::string& folder) {
  const auto word = [](std::vector<uint16_t>& body, size_t at, uint32_t value, bool wide = false) {
    if (body.size() < at + (wide ? 2 : 1)) body.resize(at + (wide ? 2 : 1));
    body[at] = static_cast<uint16_t>(value);
    if (wide) body[at + 1] = static_cast<uint16_t>(value >> 16);
  };
  // Bodies after the 4-byte head, by 16-bit words.
  std::vector<uint16_t> motor = {100}, electrode = {853}, filter = {867}, frame = {563};
  word(motor, 1, 2);
  word(motor, 2, static_cast<uint32_t>(-150), true);
  word(electrode, 4, 7, true);
  word(electrode, 6, 0xBF000000u, true);  // -0.5f
  word(electrode, 8, 'L' | 'e' << 8);
  word(electrode, 9, 'f' | 't' << 8);
  word(electrode, 19, 0);
  word(filter, 2, 12345, true);
  word(filter, 4, 3);
  word(filter, 5, 2);
  word(frame, 2, 77, true);
  word(frame, 4, 9, true);
  word(frame, 6, 500000, true);
  word(frame, 8, 3, true);
  const std::pair<const char*, std::vector<uint8_t>> records[] = {
      {"text_message", CMapFileBuilder::TextMessageRecord(1, 40000, "Stimulus")},
      {"motor", CMapFileBuilder::StreamRecord('M', 0, motor)},
      {"electrode", CMapFileBuilder::StreamRecord('M', 0, electrode)},
      {"filter", CMapFileBuilder::StreamRecord('M', 0, filter)},
      {"frame_status", CMapFileBuilder::StreamRecord('S', 0, frame)},
  };
  const std::string options("\x28\x2B\x01\x2B\x01\x3C\x00\x00", 8);
  for (const auto& [name, record] : records)
    if (!SaveText(folder + name, std::string(record.begin(), record.end()) + options)) return false;
  return true;
}

// The 4 bytes a FuzzedDataProvider, taking them from the end of its input,
// reads as value with ConsumeIntegral<int32_t>: the last byte is the most
// significant of value's distance from INT32_MIN.
std::string Int32Consumed(int32_t value) {
  const uint32_t distance = static_cast<uint32_t>(value) ^ 0x80000000u;
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(distance >> shift);
  return bytes;
}

// Real command ids of the command table (the first, one in its middle, the
// last), each with a short prefix and a folder name for RetrieveVelloc; the
// integers come from the end of the input.
bool VellocTableSeeds(const std::string& folder) {
  const int32_t count = GetCommandsCount();
  if (count <= 0) return false;
  for (const int32_t index : {0, count / 2, count - 1}) {
    const int32_t id = GetCommandByIdx(index);
    std::string tail;
    tail += '\x02';                      // form
    tail += std::string("\x50\x00", 2);  // buffer length
    tail += '\x07';                      // table settings
    tail += Int32Consumed(index);
    tail += Int32Consumed(id);
    tail += '\x00';  // the id as it is
    if (!SaveText(folder + "command_" + std::to_string(id), std::string("sv\x00velloc") + tail)) return false;
  }
  return true;
}

// The pipe records the map-file source makes of a recording of the project's
// builder, as filter_framing_fuzz feeds them to a stage, followed by the
// choices it takes from the end of its input (large pipes, every block
// offered whole).
bool FilterFramingSeeds(const std::string& folder) {
  const std::string recording = folder + "framing_source.map";
  planted::WriteRecording(recording, {300, 900}, 4, {300, 900});
  const std::string list = folder + "framing_source.lsm";
  if (!SaveText(list, recording + "\n")) return false;
  CFilterFileLsm source;
  CFilterFileParams params;
  params.SetFileName(list);
  std::string records;
  if (source.Init(&params) == 0) {
    CPipe pipe(4096, 4);
    if (source.SetOutputPipe(&pipe) != 0) return false;
    for (int calls = 0; calls < 64 && records.size() < 6000; ++calls) {
      const int result = source.Process();
      while (uint8_t* block = pipe.GetReadBlock()) {
        records.append(reinterpret_cast<const char*>(block), pipe.GetReadBlockLength());
        pipe.ReleaseReadBlock();
      }
      if (result != 31 && result != 55) break;
    }
    source.Close();
  }
  std::remove(recording.c_str());
  std::remove(list.c_str());
  if (records.empty()) return false;
  for (const size_t length : {size_t(600), size_t(6000)}) {
    const std::string part = records.substr(0, std::min(length, records.size()));
    if (!SaveText(folder + "map_source_" + std::to_string(part.size()), part + std::string(96, '\xFF'))) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string target = argv[1];
  const std::string folder = std::string(argv[2]) + "/";
  bool made = true;
  if (target == "map_fuzz") made = MapAndWalkSeeds(folder);
  if (target == "map_walk_fuzz") made = MapAndWalkSeeds(folder);
  if (target == "matrix_fuzz") made = MatrixSeeds(folder);
  if (target == "mat_fuzz") made = MatSeeds(folder);
  if (target == "profile_fuzz") made = ProfileSeeds(folder);
  if (target == "settings_write_fuzz") made = SettingsWriteSeeds(folder);
  if (target == "list_fuzz") made = ListSeeds(folder);
  if (target == "workspace_fuzz") made = WorkspaceSeeds(folder);
  if (target == "cmdline_fuzz") made = CommandLineSeeds(folder);
  if (target == "cmdline_run_fuzz") made = CommandLineRunSeeds(folder);
  if (target == "map_source_fuzz") made = MapSourceSeeds(folder);
  if (target == "map_outputs_fuzz") made = MapAndWalkSeeds(folder);
  if (target == "mat_import_fuzz") made = MatImportSeeds(folder);
  if (target == "converter_fuzz") made = ConverterSeeds(folder);
  if (target == "merge_fuzz") made = MergeSeeds(folder);
  if (target == "postprocessing_fuzz") made = PostProcessingSeeds(folder);
  if (target == "velloc_fuzz") made = VellocSeeds(folder);
  if (target == "velloc_table_fuzz") made = VellocTableSeeds(folder);
  if (target == "filter_framing_fuzz") made = FilterFramingSeeds(folder);
  return made ? 0 : 1;
}
