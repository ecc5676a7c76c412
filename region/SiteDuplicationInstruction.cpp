/*
 * Validates one site-duplication line by its type: site and process ids must be nonzero and at
 * most MaxIdentifier, while the four node columns of a link change need only be nonzero.
 */
#include "region/SiteDuplicationInstruction.h"

namespace {
bool IsIdentifier(std::uint64_t value) {
  return value != 0 && value <= SiteDuplicationInstruction::MaxIdentifier;
}
}  // namespace

bool SiteDuplicationInstruction::IsValid() const {
  switch (Type) {
    case DuplicateSiteInstruction:
      return IsIdentifier(Column2) && IsIdentifier(Column3) && Column2 != Column3;
    case DuplicateProcessInstruction:
      return IsIdentifier(Column2) && IsIdentifier(Column7) && IsIdentifier(Column9);
    case ChangeLinkInstruction:
      return IsIdentifier(Column3) && Column7 != 0 && Column8 != 0 && Column9 != 0 && Column10 != 0;
    default: return false;
  }
}
