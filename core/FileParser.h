#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/InputFile.h"
#include "core/StringConstants.h"

// Parsing options of `FileParser::Options` (bits, combined with "|").
struct FileParserOptions {
  static constexpr std::uint32_t MergeSeparators = 0x002;  // a run of separators counts as one
  static constexpr std::uint32_t SkipLeadingTabs =
      0x004;                                            // tabs at the start of a field are skipped
  static constexpr std::uint32_t UseBrackets = 0x008;   // brackets keep a field open
  static constexpr std::uint32_t DropBrackets = 0x010;  // bracket characters are not copied
  static constexpr std::uint32_t UseQuotes = 0x020;     // quotes keep a field open
  static constexpr std::uint32_t DropQuotes = 0x040;    // quote characters are not copied
  static constexpr std::uint32_t DropBlanks = 0x080;    // blanks are not copied
  static constexpr std::uint32_t EmptyFieldPerSeparator = 0x100;  // without MergeSeparators only
  static constexpr std::uint32_t DropListedCharacters =
      0x200;  // characters of DropCharacters are not copied

  // The configuration of every table reader: merge separators, quotes group and are removed.
  static constexpr std::uint32_t Standard = MergeSeparators | UseQuotes | DropQuotes;  // 98
};

// Paged text reader that hands out one line at a time and splits a line into fields.
//
// Typical use by a table reader:
//   FileParser parser;
//   parser.UseStandardConfiguration();
//   if (!parser.Open(path)) ...
//   while (parser.ReadLine() > 0) { parser.ParseLine(); ... parser.GetField(i) ... }
//
// `ReadLine` returns the length of the line read (at least 1) and -1 once the file holds no
// further line, so a line of a single character is data like any other. Empty lines (any run
// of CR and LF) are never delivered. Lines may cross page boundaries and are delivered whole;
// fields are never cut, whatever their length.
//
// The file is an InputFile: only a plain file opens, and a failure of the system, of the open or
// of a read, keeps its reason (GetFailureReason). The first page is read by Open, so that a file
// the system cannot read fails there. A later page that cannot be read ends the lines with the
// last whole one before it: after the last line a reader asks HasReadFailed, since a table cut
// short is no table.
class FileParser {
 public:
  static constexpr std::int32_t DefaultPageSize = 102400;
  static constexpr std::int32_t StandardPageSize = 1048576;

  // maxFields: number of field slots (fields of a line beyond it are ignored);
  // fieldWidth: initial capacity of each slot (fields may grow beyond it).
  explicit FileParser(std::int32_t maxFields = 255, std::uint32_t fieldWidth = 255);
  ~FileParser();

  FileParser(const FileParser&) = delete;
  FileParser& operator=(const FileParser&) = delete;

  // Separator ",", options 98 and pages of 1 MiB (the page size only while no file is open).
  void UseStandardConfiguration();

  [[nodiscard]] bool Open(const std::string& path);
  std::int32_t ReadLine();
  void SetLine(std::string_view line);
  std::int32_t ParseLine();
  void Rewind();
  // Also sets PageSize back to DefaultPageSize; Open on an open parser closes it first.
  void Close();

  // Number of leading non-empty field slots.
  [[nodiscard]] std::uint32_t GetFieldCount() const;
  // Empty for an index beyond the field table.
  [[nodiscard]] const std::string& GetField(std::uint32_t index) const;
  // Typed getters give false, the default or 0 for an index beyond the table and for a field
  // holding NotAvailableText anywhere, in any case ("NaN" included). A bool is true when the
  // field holds "TRUE" anywhere, in any case, or is "T" or "t". Numbers skip leading white
  // space and stop at the first character that cannot continue them (0 when none starts the
  // field); a double too large to represent gives the default, an integer beyond 32 bits 0.
  [[nodiscard]] bool GetFieldAsBool(std::uint32_t index) const;
  [[nodiscard]] double GetFieldAsDouble(std::uint32_t index, double defaultValue = 0.0) const;
  [[nodiscard]] std::int32_t GetFieldAsInt(std::uint32_t index) const;
  // GetFieldAsInt telling apart a number that the field cannot take: false when the field's
  // digits do not fit 32 bits or two signs start it ("+-1", "++1"), so that no value was read
  // (`value` then 0); otherwise true with GetFieldAsInt's value. Readers refuse the line rather
  // than take the 0.
  [[nodiscard]] bool GetFieldAsInt(std::uint32_t index, std::int32_t& value) const;
  // The same for an unsigned field: it takes 0 to 2147483647, the non-negative part of the signed
  // 32-bit reading. False also for a negative number, which must not wrap round, and for
  // 2147483648 and above, which the signed reading does not take (`value` then 0).
  [[nodiscard]] bool GetFieldAsUnsigned(std::uint32_t index, std::uint32_t& value) const;

  // Current line and results of the last ParseLine.
  [[nodiscard]] const std::string& GetLine() const { return m_line; }
  [[nodiscard]] std::int32_t GetFirstFieldIndex() const { return m_firstField; }
  [[nodiscard]] std::int32_t GetLastFieldIndex() const { return m_lastField; }
  [[nodiscard]] bool IsFieldCountMatched() const { return m_fieldCountMatched; }

  // A read of the open file failed, in Open or later: the lines delivered end early.
  [[nodiscard]] bool HasReadFailed() const { return m_readFailed; }
  // What the system said of the open or the read that failed ("Not a plain file",
  // "Input/output error"); empty when the system did not fail (Open may still have refused the
  // file: an empty one, say).
  [[nodiscard]] const std::string& GetFailureReason() const { return m_file.FailureReason(); }

  // Diagnostics for inspection; readers report failures in their own words.
  [[nodiscard]] bool IsOpen() const { return m_file.IsOpen(); }
  [[nodiscard]] const std::string& GetFileName() const { return m_fileName; }
  [[nodiscard]] std::int32_t GetFileLength() const { return m_fileLength; }
  [[nodiscard]] const std::string& GetErrorText() const { return m_errorText; }

  // Settings, set before Open or SetLine.
  std::string Separators = " \t";
  std::string Quotes = "\"'";
  std::string OpenBrackets = "({<[";
  std::string CloseBrackets = ")}>]";
  std::string LineEnds = "\r\n";
  std::string DropCharacters;
  std::string NotAvailableText = NotAvailableString;
  std::uint32_t Options = FileParserOptions::Standard;
  std::int32_t PageSize = DefaultPageSize;
  const std::int32_t MaxFields;
  const std::uint32_t FieldWidth;
  std::int32_t ExpectedFieldCount = 0;

 private:
  bool ReadToBuffer();
  void ResetReadingState();

  InputFile m_file;
  bool m_readFailed = false;
  std::string m_fileName;
  std::int32_t m_fileLength = 0;
  std::int64_t m_bytesRead = 0;
  std::int32_t m_pageNumber = 0;
  bool m_moreToRead = false;

  std::vector<char> m_page;    // one page of the file
  std::size_t m_pageFill = 0;  // bytes of the page holding data
  std::size_t m_readPosition = 0;

  std::string m_line;
  std::vector<std::string> m_fields;
  std::int32_t m_firstField = -1;
  std::int32_t m_lastField = -1;
  bool m_fieldCountMatched = true;

  std::string m_errorText;
};
