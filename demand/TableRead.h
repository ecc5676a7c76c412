#pragma once

// The steps that every table reader of this library takes in the same way:
// opening the table with the standard parser configuration and reading its
// header line, and ending a failed read. The readers report through their
// own Report, so the class and method names of the messages stay theirs.

#include <functional>
#include <string>

#include "core/ErrorManager.h"
#include "core/FileParser.h"

// A reader's own report of one message of its CSV read.
using TableReport = std::function<void(MessageLevel, const std::string&)>;

// Ends a failed table read: `message` at `level`, then the warning that the
// contents of `typeName` are cleared, then `clear`. Always false.
bool FailTableRead(const TableReport& report, const std::string& typeName, MessageLevel level,
                   const std::string& message, const std::function<void()>& clear);

// Opens `fileName` in `parser` with the standard configuration, then reads
// and parses the header line. A file that does not open gives only its
// error through `report`; a header line that does not read or parse goes to
// `fail` as an error. False after any failure.
[[nodiscard]] bool OpenTable(FileParser& parser, const std::string& fileName,
                             const TableReport& report, const TableReport& fail);
