#pragma once

// CConversionStart: the run's prologue, which every conversion of a document
// shares, and the only way an output sets its run up (IRunSetup): beginning
// the conversion, choosing and naming the target (the converter's folder,
// the batch folder or Save As), testing that the target can be made, the
// end-mark check, and readying the recording and the run for the pass (its
// start, its length, its one channel). A check that fails reports why and
// gives the run's end (TRunCheck), with an error as the batch step's result
// where a batch waits for one; the output returns it to the document.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/FileCause.h"

#include "app/OutputFormats.h"
#include "app/outputs/RunOutcome.h"

// The captions of the writer engine's questions: the commands' own names.
inline constexpr const char* kPlexonCaption = "Convert to plexon data file";
inline constexpr const char* kSplitCaption = "Split/Convert data file";

class AChannel;

class CConversionStart {
 public:
  explicit CConversionStart(const SOutputContext& context) : m_context(context) {}

  // A conversion starts the way start says (IRunSetup::Begin): nothing of an
  // earlier conversion goes on, every channel, no record handed out yet.
  void Begin(EOutputStart start);
  // The run's target from here on: the file it writes, or the last one written.
  void NameTarget(const std::string& path);

  // A multi-format converter job runs: its output folder is the target
  // (the document applied its channel choice).
  bool FromConverter() const;
  // The format's path in the converter's output folder.
  std::string ConverterTarget(EOutputFormat format) const;
  // The converter's path, or the Save As chooser's (nullopt when cancelled).
  // withExtension: a chosen name without one gets the format's.
  std::optional<std::string> Target(const char* title, const char* filter, EOutputFormat format, bool withExtension);
  // The converter's path or the Save As chooser's as the run's target; false when cancelled.
  bool ChooseTarget(const char* title, const char* filter, EOutputFormat format);
  // The command-line batch's path of the format, and that path as the run's target.
  std::string BatchPath(EOutputFormat format) const { return PathInFolder(BatchFolder(), format); }
  void BatchTarget(EOutputFormat format);
  // The format's file named after the recording in the folder:
  // "<folder>/<name><extension>", the text matrix's name with its first
  // character made 'm' (rec1 gives mec1): OutputPathInFolder, every
  // output's path in a folder.
  std::string PathInFolder(const std::string& folder, EOutputFormat format) const;
  // The save chooser proposing <recording's folder>/<name><extension> (the
  // text matrix's name starts with 'm'); nullopt when cancelled.
  std::optional<std::string> ChooseOutputFile(const char* title, const char* filter, EOutputFormat format) const;
  // The open chooser proposing the same path: an existing output to read.
  std::optional<std::string> ChooseExistingOutput(const char* title, const char* filter, EOutputFormat format) const;
  // The folder chooser, opening in the recording's folder: the run's
  // folder; false when cancelled.
  bool ChooseTargetFolder();
  // The folder of the engine's and the WAVE outputs: the converter's or the
  // picker's; false when cancelled or missing.
  bool ChooseOutputFolder();
  // The command-line batch's target folder (the recording's without a host).
  std::string BatchFolder() const;

  // Tests that the file can be written (without changing it), once the run
  // may write it as the output 'what' (MayWrite). A format that must write
  // a regular file (regularOnly) refuses a device or pipe.
  bool TestCreatePath(const std::string& path, const std::string& what, bool regularOnly = false);
  // "Can't create file" with the cause TestCreatePath met last.
  std::string CannotCreateMessage() const;
  // An opening of the output met cause: the report names it.
  void NoteCreateFailure(EFileCause cause) {
    m_eCreateFailure = cause;
    m_sCreateFailure = GetFileExceptionText(cause);
  }
  // The path that TestCreatePath refused, named with its cause: in a message
  // box captioned "Can't create file" when asked to and someone answers, and
  // in the report.
  void ReportCannotCreate(const std::string& path, bool prompt);
  // The target can be made: nothing. Otherwise it is reported (prompt: in a
  // message box too) and the conversion ends with result.
  TRunCheck CheckTarget(const std::string& path, const std::string& what, bool prompt, int result = 0,
                        bool regularOnly = false);
  // The run may write the target (MayWrite): nothing. Otherwise it is
  // reported as CheckTarget reports it, and the conversion ends with result.
  TRunCheck ClaimTarget(const std::string& path, const std::string& what, bool prompt, int result = 0);

  // The end-mark check: nothing to go on. Without its end mark a batch item
  // ends with an error; otherwise the user decides. 'output' names the
  // question and the report line; 'abandon' lets go of what the conversion
  // set up when it does not go on (in a batch only when abandonInBatch).
  TRunCheck CheckEndMark(const std::string& output, bool batchMode, bool abandonInBatch,
                         const std::function<void()>& abandon);
  // The question about the end-mark problem, under the caption: true to go
  // on. A converter run asks once for its file: a Yes, also at the file's
  // opening, holds for its other formats.
  bool AskToContinue(const std::string& caption, const std::string& problem);
  // The end-mark check of the writer engine's, the pipeline's and the WAVE
  // conversions: nothing to go on. Otherwise the conversion is given up
  // (GiveUpEngineConversion), in a batch without a question; the question's
  // caption is the source during "Convert all", else caption.
  TRunCheck CheckEngineEndMark(const char* caption, const std::function<void()>& drop);
  // An engine, pipeline or WAVE conversion is given up: drop() lets go of
  // what it set up, the report line gives message; the run's end (GiveUp),
  // given up (the document drops what goes with it).
  SRunOutcome GiveUpEngineConversion(const std::function<void()>& drop, const std::string& message,
                                     const std::string& name);
  // The end of a conversion given up once it said why: an error as the batch
  // step's result in the menu batch, none otherwise.
  SRunOutcome GiveUp() const;
  // What a conversion is set up in could not be allocated: said in a message
  // box (not while the menu batch converts all, nor in a converter's job)
  // and on a report line.
  void ReportNoMemory();
  // What the end-mark check finds: "" when the recording ends in its end
  // mark, else the error's text: the mark is missing, or the end of the file
  // could not be read (with the cause). fileLength: the file's length.
  std::string EndMarkProblem(int64_t* fileLength = nullptr);

  // Back to the first data record: position and progress at 0.
  void ToDataStart(bool showProgress = true);
  // The pass's length from the position on, and the recording rewound.
  void BeginPass(bool converting = true);
  // The pass reads one channel, at its row of the channel table; -1, null:
  // every channel.
  void PassOverChannel(int32_t row, const AChannel* channel);

 private:
  // Whether the run may write path as the recording's output 'what': it is
  // no file the run reads, and no other output of the run took the name
  // (the name is then this output's). The refusal is the cause
  // CannotCreateMessage names.
  bool MayWrite(const std::string& path, const std::string& what);
  // <recording's folder>/<name><extension>; empty without a recording.
  std::string ProposedOutputPath(EOutputFormat format) const;

  SOutputContext m_context;
  EFileCause m_eCreateFailure = eCauseNone;  // of the last failed TestCreatePath
  std::string m_sCreateFailure;  // its text, for causes no file cause names
};
