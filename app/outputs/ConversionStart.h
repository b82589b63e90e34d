#pragma once

// CConversionStart: the prologue every conversion of a document shares:
// choosing the target (the converter's folder, the batch folder or Save As),
// testing that the target can be made, the end-mark check, and readying the
// recording for the pass.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/OutputFormats.h"

class CConversionStart {
 public:
  explicit CConversionStart(const SOutputContext& context) : m_context(context) {}

  // A multi-format converter job runs: its output folder is the target.
  bool FromConverter() const;
  // Takes the converter's output folder and channel choice; returns the
  // format's path there.
  std::string ConverterTarget(EOutputFormat format);
  // The converter's path, or the Save As chooser's (nullopt when cancelled).
  // withExtension: a chosen name without one gets the format's.
  std::optional<std::string> Target(const char* title, const char* filter, EOutputFormat format, bool withExtension);
  // The save chooser proposing <recording's folder>/<name><extension> (the
  // text matrix's name starts with 'm'); nullopt when cancelled.
  std::optional<std::string> ChooseOutputFile(const char* title, const char* filter, EOutputFormat format) const;
  // The open chooser proposing the same path: an existing output to read.
  std::optional<std::string> ChooseExistingOutput(const char* title, const char* filter, EOutputFormat format) const;
  // The shared folder picker, opening in the recording's folder.
  std::optional<std::string> ChooseTargetFolder() const;
  // The folder of the engine's and the WAVE outputs: the converter's (with
  // its channel choice) or the picker's; false when cancelled or missing.
  bool ChooseOutputFolder();
  // The command-line batch's target folder (the recording's without a host).
  std::string BatchFolder() const;

  // Creates (or empties) the file to see that it can be written.
  bool TestCreatePath(const std::string& path);
  // "Can't create file" with the cause TestCreatePath met last.
  std::string CannotCreateMessage() const;

  // The end-mark check: true to go on. Without its end mark a batch item
  // ends with an error; otherwise the user decides. 'output' names the
  // question and the report line; 'abandon' resets the conversion when it
  // does not go on (in a batch only when abandonInBatch).
  bool CheckEndMark(const std::string& output, bool batchMode, bool abandonInBatch,
                    const std::function<void()>& abandon);
  // The end-mark check of the writer engine's and the pipeline's
  // conversions: true to go on. Otherwise the conversion is given up
  // (GiveUpEngineConversion), in a batch without a question; the question's
  // caption is the source during "Convert all", else caption.
  bool CheckEngineEndMark(const char* caption, const std::function<void()>& drop);
  // An engine or pipeline conversion is given up: drop() lets go of what it
  // set up, the report line gives message, a batch step ends with an error.
  void GiveUpEngineConversion(const std::function<void()>& drop, const std::string& message, const std::string& name);
  // What the end-mark check finds: "" when the recording ends in its end
  // mark, else the error's text: the mark is missing, or the end of the file
  // could not be read (with the cause). fileLength: the file's length.
  std::string EndMarkProblem(int64_t* fileLength = nullptr);

  // Back to the first data record: position and progress at 0.
  void ToDataStart(bool showProgress = true);
  // The pass's length from the position on, and the recording rewound.
  void BeginPass(bool converting = true);

 private:
  // <recording's folder>/<name><extension>; empty without a recording.
  std::string ProposedOutputPath(EOutputFormat format) const;
  // The converter's channel choice applied to the boards.
  void ApplyConverterChannels();

  SOutputContext m_context;
  int m_nCreateError = 0;  // errno of the last failed TestCreatePath
};
