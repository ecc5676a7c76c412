#include "core/FileParser.h"

#include <algorithm>
#include <array>
#include <limits>

#include "core/NumberText.h"
#include "core/StringUtils.h"

namespace {

// Membership table of a character set, built once per line so that the per-character tests
// are plain look-ups.
class CharSet {
 public:
  explicit CharSet(const std::string& characters) {
    for (const char c : characters) m_member[static_cast<unsigned char>(c)] = true;
  }
  [[nodiscard]] bool Has(char c) const { return m_member[static_cast<unsigned char>(c)]; }

 private:
  std::array<bool, 256> m_member{};
};

}  // namespace

FileParser::FileParser(std::int32_t maxFields, std::uint32_t fieldWidth)
    : MaxFields(maxFields > 0 ? maxFields : 0), FieldWidth(fieldWidth) {
  m_fields.resize(static_cast<std::size_t>(MaxFields));
  for (auto& field : m_fields) field.reserve(FieldWidth);
  m_line.reserve(static_cast<std::size_t>(MaxFields) * FieldWidth);
}

FileParser::~FileParser() = default;

void FileParser::UseStandardConfiguration() {
  Separators = std::string(CommaSeparator);
  Options = FileParserOptions::Standard;
  if (!IsOpen()) PageSize = StandardPageSize;
}

bool FileParser::Open(const std::string& path) {
  if (IsOpen()) Close();
  m_errorText.clear();
  m_readFailed = false;

  if (!m_file.Open(path)) {
    m_errorText = FormatString("FileParser::Error (Failed to open '%s')!\r\n", path.c_str());
    return false;
  }
  m_fileName = path;

  const std::uint64_t length = m_file.Size();
  if (length == 0) {
    m_errorText = "FileParser::Error ('Zero length file')!\r\n";
    Close();
    return false;
  }
  if (length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    m_errorText = "FileParser::Error ('File >2GB')!\r\n";
    Close();
    return false;
  }
  if (PageSize < 1) {
    m_errorText = "FileParser::Error ('No file buffer size set')!\r\n";
    Close();
    return false;
  }
  m_fileLength = static_cast<std::int32_t>(length);

  try {
    m_page.assign(static_cast<std::size_t>(PageSize), '\0');
  } catch (const std::bad_alloc&) {
    m_errorText = FormatString(
        "FileParser::Error ('Failed to allocated buffer [requested size : %d]')!\r\n", PageSize);
    Close();
    return false;
  }

  ResetReadingState();
  if (!ReadToBuffer() && m_readFailed) {
    Close();
    return false;
  }
  return true;
}

void FileParser::ResetReadingState() {
  m_bytesRead = 0;
  m_pageNumber = 0;
  m_pageFill = 0;
  m_readPosition = 0;
  m_moreToRead = IsOpen();
}

// Loads the next page. Lines are not re-read across pages: ReadLine appends the rest of a
// line from the next page, so a page is only ever written within its own size.
bool FileParser::ReadToBuffer() {
  if (!m_moreToRead || !IsOpen() || m_page.empty()) return false;

  // No more than the measured length is asked for: a file that ends there needs no read that
  // finds its end.
  const std::size_t wanted =
      std::min(m_page.size(), static_cast<std::size_t>(m_fileLength - m_bytesRead));
  const std::int64_t count = m_file.Read(m_page.data(), wanted);
  m_readPosition = 0;
  if (count <= 0) {
    // The system failed the read, or the file ended before its measured length (it shrank
    // after Open).
    m_pageFill = 0;
    m_moreToRead = false;
    m_readFailed = count < 0;
    m_errorText = "FileParser::Error ('Read to buffer failed')!\r\n";
    return false;
  }
  m_pageFill = static_cast<std::size_t>(count);
  m_bytesRead += count;
  if (m_pageFill < wanted || m_bytesRead >= m_fileLength) m_moreToRead = false;
  ++m_pageNumber;
  return true;
}

std::int32_t FileParser::ReadLine() {
  m_line.clear();
  if (!IsOpen()) return -1;
  const CharSet lineEnds(LineEnds);

  // Any run of line ends separates two lines, so empty lines are never delivered.
  for (;;) {
    if (m_readPosition >= m_pageFill && !ReadToBuffer()) return -1;
    if (!lineEnds.Has(m_page[m_readPosition])) break;
    ++m_readPosition;
  }

  // The line ends at a line end or at the end of the file; a line that runs past the end of
  // the page goes on in the next page.
  for (;;) {
    if (m_readPosition >= m_pageFill && !ReadToBuffer()) {
      if (!m_readFailed) break;
      // A line cut short by a read that failed is no line.
      m_line.clear();
      return -1;
    }
    const char* const begin = m_page.data() + m_readPosition;
    const char* const stop = m_page.data() + m_pageFill;
    const char* p = begin;
    while (p != stop && !lineEnds.Has(*p)) ++p;
    m_line.append(begin, p);
    m_readPosition += static_cast<std::size_t>(p - begin);
    if (p != stop) break;
  }

  constexpr std::size_t maxLength =
      static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(m_line.size() < maxLength ? m_line.size() : maxLength);
}

void FileParser::SetLine(std::string_view line) {
  for (auto& field : m_fields) field.clear();
  m_line.assign(line);
}

std::int32_t FileParser::ParseLine() {
  for (auto& field : m_fields) field.clear();
  m_firstField = -1;
  m_lastField = -1;
  m_fieldCountMatched = true;
  if (m_line.empty()) return 0;

  const CharSet separators(Separators);
  const CharSet quotes(Quotes);
  const CharSet openBrackets(OpenBrackets);
  const CharSet closeBrackets(CloseBrackets);
  const CharSet lineEnds(LineEnds);
  const CharSet dropCharacters(DropCharacters);
  const bool mergeSeparators = (Options & FileParserOptions::MergeSeparators) != 0;
  const bool skipLeadingTabs = (Options & FileParserOptions::SkipLeadingTabs) != 0;
  const bool useBrackets = (Options & FileParserOptions::UseBrackets) != 0;
  const bool dropBrackets = (Options & FileParserOptions::DropBrackets) != 0;
  const bool useQuotes = (Options & FileParserOptions::UseQuotes) != 0;
  const bool dropQuotes = (Options & FileParserOptions::DropQuotes) != 0;
  const bool dropBlanks = (Options & FileParserOptions::DropBlanks) != 0;
  const bool emptyFieldPerSeparator = (Options & FileParserOptions::EmptyFieldPerSeparator) != 0;
  const bool dropListed = (Options & FileParserOptions::DropListedCharacters) != 0;

  const std::string& line = m_line;
  const std::size_t length = line.size();
  std::size_t pos = 0;
  std::int32_t ended = 0;
  bool inQuote = false;
  std::int32_t depth = 0;

  for (std::size_t index = 0; pos < length && index < m_fields.size(); ++index) {
    std::string& field = m_fields[index];
    bool fieldEnded = false;

    for (;;) {
      const bool grouped = inQuote || depth != 0;
      // Separators at the start of the field.
      if (mergeSeparators) {
        while (pos < length && separators.Has(line[pos])) {
          if (grouped) field.push_back(line[pos]);
          ++pos;
        }
      } else if (emptyFieldPerSeparator && !grouped) {
        if (pos < length && separators.Has(line[pos])) {
          ++pos;  // this separator ends an empty field
          fieldEnded = true;
          break;
        }
      } else {
        while (pos < length && separators.Has(line[pos])) field.push_back(line[pos++]);
      }
      // Tabs at the start of the field.
      while (pos < length && line[pos] == '\t') {
        if (!skipLeadingTabs) field.push_back('\t');
        ++pos;
      }
      if (pos < length) {
        while (pos < length && lineEnds.Has(line[pos])) ++pos;
        // The field's own characters.
        while (pos < length) {
          const char c = line[pos];
          if (lineEnds.Has(c) || c == '\t' || separators.Has(c)) break;
          ++pos;
          if (useBrackets && openBrackets.Has(c)) {
            ++depth;
            if (!dropBrackets) field.push_back(c);
          } else if (useBrackets && closeBrackets.Has(c)) {
            --depth;
            if (!dropBrackets) field.push_back(c);
          } else if (useQuotes && quotes.Has(c)) {
            inQuote = !inQuote;
            if (!dropQuotes) field.push_back(c);
          } else if (dropBlanks && c == ' ') {
          } else if (dropListed && dropCharacters.Has(c)) {
          } else {
            field.push_back(c);
          }
        }
      }
      if (inQuote || depth != 0) {
        if (pos >= length) break;  // unbalanced group: the field stays open and uncounted
        continue;                  // the character that stopped the field belongs to it
      }
      if (pos < length) ++pos;  // step over the separator, tab or line end
      fieldEnded = true;
      break;
    }

    if (!fieldEnded) break;
    const auto fieldIndex = static_cast<std::int32_t>(index);
    if (m_firstField < 0) m_firstField = fieldIndex;
    m_lastField = fieldIndex;
    ++ended;
  }

  if (ExpectedFieldCount > 0 && ExpectedFieldCount != ended) m_fieldCountMatched = false;
  return ended;
}

void FileParser::Rewind() {
  if (!IsOpen()) return;
  ResetReadingState();
  if (!m_file.Rewind()) {
    m_readFailed = true;
    m_moreToRead = false;
  }
}

void FileParser::Close() {
  m_file.Close();
  std::vector<char>().swap(m_page);
  ResetReadingState();
  m_fileLength = 0;
  PageSize = DefaultPageSize;
  m_firstField = -1;
  m_lastField = -1;
  m_fileName.clear();
}

std::uint32_t FileParser::GetFieldCount() const {
  std::uint32_t count = 0;
  while (count < m_fields.size() && !m_fields[count].empty()) ++count;
  return count;
}

const std::string& FileParser::GetField(std::uint32_t index) const {
  static const std::string empty;
  return index < m_fields.size() ? m_fields[index] : empty;
}

bool FileParser::GetFieldAsBool(std::uint32_t index) const {
  if (index >= m_fields.size()) return false;
  const std::string& field = m_fields[index];
  if (!NotAvailableText.empty() && FindStringNoCase(field, NotAvailableText) >= 0) return false;
  return FindStringNoCase(field, "TRUE") >= 0 || field == "T" || field == "t";
}

double FileParser::GetFieldAsDouble(std::uint32_t index, double defaultValue) const {
  if (index >= m_fields.size()) return defaultValue;
  return ReadLeadingDouble(m_fields[index], defaultValue, NotAvailableText);
}

std::int32_t FileParser::GetFieldAsInt(std::uint32_t index) const {
  if (index >= m_fields.size()) return 0;
  return ReadLeadingInt32(m_fields[index], NotAvailableText);
}

bool FileParser::GetFieldAsInt(std::uint32_t index, std::int32_t& value) const {
  value = 0;
  if (index >= m_fields.size()) return true;
  return ReadLeadingInt32(m_fields[index], NotAvailableText, value);
}

bool FileParser::GetFieldAsUnsigned(std::uint32_t index, std::uint32_t& value) const {
  std::int32_t whole = 0;
  value = 0;
  if (!GetFieldAsInt(index, whole) || whole < 0) return false;
  value = static_cast<std::uint32_t>(whole);
  return true;
}
