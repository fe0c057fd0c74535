#pragma once

#include <component/ComError.h>

// The numbers of the errors the day-end server raises of its own; callers show their texts.
namespace purgewell::codes {

// A location with no configuration row, or one that may not name a file (the same refusal).
inline constexpr long kNoCurrentRecord = 3021;
inline constexpr const char *kNoCurrentRecordText =
    "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
    "current record.";

// A delete took other rows than its copy put in the archive: nothing is kept.
inline constexpr long kCountsDiffer = platform::vbObjectError + 513;

} // namespace purgewell::codes
