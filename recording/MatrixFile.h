#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/BinaryFile.h"
#include "platform/TextWriter.h"
#include "recording/BlockOutputs.h"
#include "recording/ChannelNumberIndex.h"

// What the matrix needs of one selected channel (one column).
struct SMatrixColumn {
  int16_t nChannel = 0;          // channel number
  int32_t nKind = 0;             // analog mode 0..3 (continuous, level, external trigger, window), 4 digital
  float fRate = 0.0f;            // kHz
  int16_t nPreSamples = 0;       // spike kinds: truncated pre count; continuous: samples per item; digital: 1
  int16_t nSamplesPerItem = 0;   // item length - 2; digital: 1
  int64_t nFirstTimeStamp = -1;  // time stamp of the channel's first sample found by the scan; -1 when none
};

// The recording's header values copied into the matrix, and its export start.
struct SMatrixRecording {
  uint16_t uAppVersion = 0;
  uint8_t uHour = 0, uMinute = 0, uSecond = 0, uHundredths = 0;
  uint8_t uDay = 0, uMonth = 0;
  uint16_t uYear = 0;
  uint16_t uWeekday = 0;         // 1 = Sunday .. 7 = Saturday
  double dExportStart = 0.0;     // seconds
  double dRecordingStart = 0.0;  // seconds
};

// Header lines of the text matrix (the main frame's text-matrix options).
struct SMatrixTextOptions {
  bool m_bMatrixDate = true;
  bool m_bMatrixFirstTimestamp = true;
  bool m_bMatrixChannelNumber = true;
  bool m_bMatrixChannelMode = true;
  bool m_bMatrixSamplingRate = true;
};

// The binary matrix file (.mtc): one column per channel, one row per tick of
// the fastest channel, each row followed by present and marked bit words; and
// its conversion to a text matrix.
//
// Binary stage: Create, WriteChannelRun (or WriteChannelSamples) for every
// block of samples, Close. Recent rows are kept in memory and only rows every
// channel has passed are written, in batches, so only Close's result says that
// the file is complete.
// Text stage: OpenForText, WriteTextRows until it returns 0, Close. The text
// stage of a matrix this object has just written follows EndBinaryForText
// with StartText: it reads the rows it wrote, whatever takes the matrix's
// name in the meantime.
// The binary stage pumps the shell once per single cell and once per about a
// board block of cells stored by runs, the text stage once per chunk of rows;
// both stop when the shell or the owner's stop check asks for it.
class CMatrixFile : public IMatrixSink {
 public:
  static constexpr uint32_t kFileHeaderBytes = 20;
  static constexpr uint32_t kEntryBytes = 24;
  static constexpr uint32_t kNoFirstRow = 0xFFFFFFFFu;

  CMatrixFile();
  ~CMatrixFile() override;
  CMatrixFile(const CMatrixFile&) = delete;
  CMatrixFile& operator=(const CMatrixFile&) = delete;

  // Creates the .mtc with its header for the columns, in their order. False
  // with GetError() when the file cannot be made or the columns cannot be
  // described (rates, counts).
  bool Create(const std::string& path, const std::vector<SMatrixColumn>& columns, const SMatrixRecording& recording);
  // Stores one sample; 1 to go on, 0 to stop (write failure or stop request).
  int WriteChannelSamples(int channel, uint32_t index, int16_t value, int marked) override;
  int WriteChannelRun(int channel, uint32_t index, const SMapWords& samples, uint32_t first, uint32_t step,
                      int64_t markedIndex = kNoMark) override;

  // Opens an existing .mtc and creates the text file with the header lines.
  // Refuses a text path that is the .mtc itself.
  bool OpenForText(const std::string& mtcPath, const std::string& textPath, const SMatrixTextOptions& options);
  // Ends the binary stage with its text stage to follow: what is pending is
  // written and the file stays open, under its hidden name, to be read. With
  // publish the matrix takes its name once the text matrix is written whole
  // (after it); otherwise, or when the text stage fails or stops, it is
  // removed. False, with GetError(), when the matrix could not be written
  // whole (it is removed then).
  bool EndBinaryForText(bool publish);
  // The text stage of the matrix EndBinaryForText kept.
  bool StartText(const std::string& textPath, const SMatrixTextOptions& options);
  // Writes one chunk of rows; 1 while there is more, 0 at the end, on a stop
  // request or on a failure (IsTextComplete tells which).
  int WriteTextRows();

  // Writes what is pending and closes both files; true when nothing failed.
  // The files written take their names only then: after a failure or a stop
  // they are removed (the .mtc being read stays).
  bool Close();
  // Closes both files, removing the ones being written (also done on
  // destruction before Close).
  void Abandon();

  // Rows kept in memory before they go to the file (about 1 MiB of rows when
  // 0). Takes effect at the next Create.
  void SetPendingRows(size_t rows) { m_nPendingRows = rows; }

  // The owner's pump, run every so many cells: lets pending events run and
  // answers false when the file should stop (none: it never stops).
  void SetPump(std::function<bool()> pump) { m_pump = std::move(pump); }
  bool IsStopped() const { return m_bStopped; }
  // Empty while nothing has failed.
  const std::string& GetError() const { return m_sError; }
  // A file closed under its name whose folder could not be put on the disk.
  bool FolderNotSynced() const { return m_bFolderNotSynced; }
  // True once the text stage has written every row and closed its files well.
  bool IsTextComplete() const { return m_bTextComplete; }
  // The binary matrix of this object's own binary stage took its name at the
  // end of its text stage.
  bool IsBinaryPublished() const { return m_bBinaryPublished; }

  uint32_t GetChunkBytes() const { return m_uChunkBytes; }
  uint32_t GetRowsPerChunk() const { return m_uRowsPerChunk; }
  int64_t GetRowCount() const { return m_nRowCount; }
  int64_t GetLastRow() const { return m_nLastRow; }

 private:
  bool Fail(const std::string& text);
  bool Pump();
  // Pumps once every kCellsPerPump cells stored by runs (about one board
  // block of 16 channels).
  static constexpr uint32_t kCellsPerPump = 1024;
  bool PumpAfterCells(uint32_t cells) {
    m_nCellsSincePump += cells;
    if (m_nCellsSincePump < kCellsPerPump) return !m_bStopped;
    m_nCellsSincePump = 0;
    return Pump();
  }
  void SetCell(uint8_t* row, int column, int16_t value, bool marked) const;
  // The column of a channel, or -1 when it has none.
  int ColumnOf(int channel) const;
  // Stores one cell without pumping; false on a write failure.
  bool PutCell(int column, uint32_t index, int16_t value, bool marked);
  // Appends rows whose bit words are clear; their cells are set by
  // DefineCells before they are read or written out.
  bool AppendEmptyRows(int64_t count);
  uint8_t* WindowRow(int64_t row) {
    return m_window.get() + static_cast<size_t>(row - m_nWindowFirstRow) * m_uRowBytes;
  }
  // Window rows are not cleared when appended: each column's cells are
  // written by its samples or zeroed, rows in order, so a cell no sample
  // covers reads 0. Zeroes the column's cells from its defined rows up to end.
  void DefineCells(int column, int64_t end);
  // Present bits of the cells runs store are set when their rows leave the
  // window, a row's bit word at a time, not one bit per cell. A column's rows
  // stored and not yet marked present: every step-th row from first to last.
  struct SRowSpan {
    int64_t first = 0;
    int64_t last = -1;
  };
  // Sets the bits of the column's span and starts a new one.
  void StartStoredRows(int column, int64_t first, int64_t last);
  void SetPresentBits(int column, int64_t first, int64_t last);
  // Sets the present bits of the stored rows before end.
  void SettlePresentBits(int64_t end);
  // Writes the oldest rows of the window: those every channel still writing
  // has passed, or at least half of it.
  bool FlushCompleteRows();
  bool WriteWindowRows(size_t rows);
  bool FlushWindow();
  bool MergeIntoFileRow(int64_t row, int column, int16_t value, bool marked);
  // Reads the header of the open .mtc and creates the text file.
  bool BeginText(const std::string& textPath, const SMatrixTextOptions& options);
  bool WriteTextHeader(const SMatrixTextOptions& options);
  bool CloseText();
  // Closes the matrix the text stage read: one this object wrote is named
  // when it is to be published and the text matrix is whole, else removed.
  void ReleaseMatrix(bool textWhole);
  // "Can't write file <text matrix>: <cause>".
  bool FailTextWrite();
  // Notes a naming that left the folder unsynced; the cause as given.
  EFileCause NoteNaming(EFileCause cause);

  float m_fMaxRate = -1.0f;
  uint32_t m_uFirstRow = kNoFirstRow;
  int64_t m_nRowBase = 0;  // m_uFirstRow, or 0 when no channel gave a start
  int m_nColumns = 0;
  std::vector<uint8_t> m_row;       // one row (binary stage) or one chunk (text stage)
  std::vector<uint8_t> m_textRows;  // text stage: rows read ahead, whole chunks
  size_t m_nTextRowsAt = 0;         // the next chunk's offset in m_textRows
  size_t m_nTextRowsHeld = 0;       // bytes read into m_textRows
  uint32_t m_uRowBytes = 0;
  uint32_t m_uChunkBytes = 0;
  uint32_t m_uRowsPerChunk = 0;
  std::vector<uint8_t> m_header;
  int m_nBitWords = 0;
  CBinaryFile m_file;
  CTextWriter m_text;
  std::string m_sPath;
  std::string m_sTextPath;
  int64_t m_nLastRow = -1;
  int64_t m_nRowCount = 0;

  CChannelNumberIndex m_columnOfChannel;  // a channel number's first column
  // Rows from m_nWindowFirstRow to m_nLastRow not yet written to the file:
  // m_nWindowBytes of m_windowCapacity.
  std::unique_ptr<uint8_t[]> m_window;
  size_t m_nWindowBytes = 0;
  int64_t m_nWindowFirstRow = 0;
  size_t m_windowCapacity = 0;
  size_t m_nPendingRows = 0;
  // What the matrix keeps of each column, read together for every run.
  struct SColumnRows {
    int64_t step = 1;     // rows from one of its cells to the next
    int64_t last = -1;    // the highest row it has stored
    int64_t defined = 0;  // the window's rows before this one hold its cell (a sample or 0)
    SRowSpan unmarked;    // stored rows whose present bits are not yet set
  };
  std::vector<SColumnRows> m_columnRows;
  struct SBitEvent {
    int64_t row;
    int column;
    bool starts;
  };
  std::vector<SBitEvent> m_bitEvents;
  std::vector<uint16_t> m_bitMasks;
  uint32_t m_nCellsSincePump = 0;

  std::function<bool()> m_pump;
  bool m_bStopped = false;
  bool m_bTextStage = false;
  bool m_bTextComplete = false;
  bool m_bPublishBinary = false;
  bool m_bBinaryPublished = false;
  std::string m_sError;
  bool m_bFolderNotSynced = false;
};

// The weekday name of the text matrix header for a header weekday (1 =
// Sunday); "??? " outside 1..7.
const char* MatrixWeekdayName(uint16_t weekday);
