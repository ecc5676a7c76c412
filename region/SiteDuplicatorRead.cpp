// The site-duplication table: ten fields on every line, the header included.

#include <cstdint>
#include <string>

#include "core/CSVTableFrame.h"
#include "core/NumberText.h"
#include "core/StringUtils.h"
#include "region/SiteDuplicator.h"

namespace {

// Attached by Report to every message of this class.
constexpr char ClassName[] = "SiteDuplicator";
constexpr char ReadMethod[] = "ReadFromCSV";
// Both the header and each data line must have exactly this many fields, or reading stops.
constexpr std::uint32_t FieldCount = 10;

// Matches an empty cell or one that contains NotAvailableString anywhere in it, with case ignored.
bool IsNotAvailable(const std::string& text) {
  return text.empty() || FindStringNoCase(text, NotAvailableString) >= 0;
}

}  // namespace

void SiteDuplicator::Report(const std::string& message, MessageLevel level, const char* method) {
  AddMessage(message, level, ClassName, method);
}

bool SiteDuplicator::ReadFromCSV() {
  // Both are emptied first, so after a failed read only the instructions before the bad line
  // remain.
  ClearMessages(AllLevels);
  Instructions.clear();
  const CSVTableFrame frame(*this, ClassName, nullptr, LevelInfo, ReadMethod);
  FileParser parser;
  if (!frame.Open(parser, FilePath)) return false;
  // The header's field count is checked, but the text of its fields is not.
  if (parser.ReadLine() <= 0) {
    Report("Could not read header line!", LevelError, ReadMethod);
    return false;
  }
  if (parser.ParseLine() <= 0) {
    Report("Could not parse header line!", LevelError, ReadMethod);
    return false;
  }
  if (parser.GetFieldCount() != FieldCount) {
    Report(FormatString("Header line contained %u fields, but %u fields were expected!",
                        parser.GetFieldCount(), FieldCount),
           LevelError, ReadMethod);
    return false;
  }

  std::uint32_t line = 0;
  while (parser.ReadLine() > 0) {
    ++line;
    if (parser.ParseLine() <= 0) {
      Report(FormatString("Failed to parse line %u!", line), LevelError, ReadMethod);
      return false;
    }
    if (parser.GetFieldCount() != FieldCount) {
      Report(FormatString("Line %u contained %u fields, but %u fields were expected!", line,
                          parser.GetFieldCount(), FieldCount),
             LevelError, ReadMethod);
      return false;
    }
    SiteDuplicationInstruction instruction;
    // Lines that were skipped and instructions that are not valid are dropped, and reading goes on
    // with the next line.
    if (!ReadInstruction(parser, line, instruction) || !instruction.IsValid()) continue;
    // A multimap keeps instructions with equal keys, in file order.
    Instructions.emplace(instruction.GetKey(), instruction);
  }
  // If the frame's final check fails, the result is false even though Instructions keeps what was
  // read.
  if (!frame.ReadToEnd(parser)) return false;
  Report(FormatString("Read %u instructions from '%s'.", static_cast<unsigned>(Instructions.size()),
                      FilePath.c_str()),
         LevelInfo, ReadMethod);
  return true;
}

bool SiteDuplicator::ReadInstruction(const FileParser& parser, std::uint32_t line,
                                     SiteDuplicationInstruction& instruction) {
  const std::string& word = parser.GetField(0);
  if (StringNaturalCompare(word.c_str(), "Duplicate") == 0) {
    instruction.Type = DuplicateSiteInstruction;
  } else if (StringNaturalCompare(word.c_str(), "Dup_Process") == 0) {
    instruction.Type = DuplicateProcessInstruction;
  } else if (StringNaturalCompare(word.c_str(), "PTS_Change") == 0) {
    instruction.Type = ChangeLinkInstruction;
  } else {
    Report(FormatString("Unknown instruction '%s' at line %u!", word.c_str(), line), LevelWarning,
           ReadMethod);
    return false;
  }

  // Shared by both lambdas: one bad cell marks the line as skipped, but the remaining cells are
  // still read.
  bool readable = true;
  // A site or process id: the table's integer, refused outside 0 to 65535
  // rather than cut to 16 bits, and refused when its digits do not fit 32
  // bits rather than read as 0 (0, "NA" and text that is no number leave
  // the instruction incomplete).
  const auto readIdentifier = [&](std::uint32_t column, std::uint64_t& target) {
    std::int32_t value = 0;
    // Column numbers are 1-based and parser fields 0-based, hence column - 1.
    if (!parser.GetFieldAsInt(column - 1, value) || value < 0 ||
        static_cast<std::uint64_t>(value) > SiteDuplicationInstruction::MaxIdentifier) {
      Report(FormatString("Line %u, Column %u value '%s' is not a valid site or process ID!", line,
                          column, parser.GetField(column - 1).c_str()),
             LevelWarning, ReadMethod);
      readable = false;
      return;
    }
    target = static_cast<std::uint64_t>(value);
  };
  // A network node id, read whole (64 bits); "NA" leaves it 0.
  const auto readNode = [&](std::uint32_t column, std::uint64_t& target) {
    const std::string& text = parser.GetField(column - 1);
    // An NA cell leaves the target at its default of 0.
    if (IsNotAvailable(text)) return;
    if (!ParseUInt64(text, target)) {
      Report(FormatString("Line %u, Column %u value '%s' is not a valid node ID!", line, column,
                          text.c_str()),
             LevelWarning, ReadMethod);
      readable = false;
    }
  };

  // The default case serves ChangeLinkInstruction, the only other type set above.
  switch (instruction.Type) {
    case DuplicateSiteInstruction:
      readIdentifier(2, instruction.Column2);
      readIdentifier(3, instruction.Column3);
      // Field 3 is column 4, the base name for the new site; field 4 (column 5) is the start.
      instruction.Name = parser.GetField(3);
      instruction.Start = parser.GetField(4);
      readNode(6, instruction.Column6);
      break;
    case DuplicateProcessInstruction:
      readIdentifier(2, instruction.Column2);
      // Column 5 holds the start here as well; columns 3, 4, 6, 8 and 10 are not read for this
      // type.
      instruction.Start = parser.GetField(4);
      readIdentifier(7, instruction.Column7);
      readIdentifier(9, instruction.Column9);
      break;
    default:
      readIdentifier(3, instruction.Column3);
      readNode(7, instruction.Column7);
      readNode(8, instruction.Column8);
      readNode(9, instruction.Column9);
      readNode(10, instruction.Column10);
      break;
  }
  return readable;
}

void SiteDuplicator::PrintInstruction(const SiteDuplicationInstruction& /*instruction*/) const {}
