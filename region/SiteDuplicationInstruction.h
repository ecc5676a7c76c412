#pragma once

// One line of the site-duplication table (BaseInputs/Site_duplications.csv):
// copy a site under a new id, copy one process of a site under a new process
// id, or move the partial traffic states of a site from one link to another.

#include <cstdint>
#include <string>
#include <tuple>

#include "core/StringConstants.h"

enum SiteDuplicationType : std::uint32_t {
  DuplicateSiteInstruction = 1,     // "Duplicate"
  DuplicateProcessInstruction = 2,  // "Dup_Process"
  ChangeLinkInstruction = 3         // "PTS_Change"
};

class SiteDuplicationInstruction {
 public:
  // (Column3, Column7, Column8): every "Dup_Process" (no Column3) comes
  // before every "Duplicate" and "PTS_Change", and a "Duplicate" that makes
  // site S (no Column7) before every "PTS_Change" of site S. Node ids keep
  // their full width, so the key is a tuple rather than one packed number.
  using KeyType = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

  // The largest site or process id.
  static constexpr std::uint64_t MaxIdentifier = 65535;

  // "Duplicate": both sites set and different; "Dup_Process": the site and
  // both processes set; "PTS_Change": the site and all four nodes set. Site
  // and process ids must lie within 1 to 65535. False for any other Type.
  [[nodiscard]] bool IsValid() const;
  [[nodiscard]] KeyType GetKey() const { return {Column3, Column7, Column8}; }

  std::uint32_t Type = 0;
  // Named after the file column each comes from; 0 when not read. Site and
  // process ids (columns 2, 3 and, for "Dup_Process", 7 and 9) fit 16 bits
  // once valid; node ids (column 6 and, for "PTS_Change", 7 to 10) use all 64.
  std::uint64_t Column2 = 0;
  std::uint64_t Column3 = 0;
  std::uint64_t Column6 = 0;
  std::uint64_t Column7 = 0;
  std::uint64_t Column8 = 0;
  std::uint64_t Column9 = 0;
  std::uint64_t Column10 = 0;
  // The stem of the new site's name ("Duplicate").
  std::string Name = UndefinedString;
  // The new start date-time ("Duplicate", "Dup_Process").
  std::string Start = UndefinedString;
};
