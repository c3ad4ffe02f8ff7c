// Log lines that show a block of text or markers. They cost nothing below the level kLogDetail.
#pragma once

#include "common/runtime/log.h"
#include "fe/input/blocks/data_container.h"

namespace kx {

// Longer texts are not shown.
inline constexpr size_t kMaxTracedText = 1024;

// "UTOI_UNDEF" for a value without a name.
const char* TypeOfInputName(u32 value);

void tts_kx_marker_TraceTxt(const Log& log, const TextBlock& block, const char* label);

// Strings can be shown once the markers hold pointers in place of offsets.
enum class MarkerStrings { kHide, kShow };

void tts_kx_marker_TraceMrk(const Log& log, const MarkerBlock& block, const char* label,
                            MarkerStrings strings = MarkerStrings::kHide);
// For the stream records that were made from the block `id`.
void tts_kx_marker_TraceMrk(const Log& log, BlockId id, std::span<const MarkerT> markers,
                            const char* label, MarkerStrings strings = MarkerStrings::kShow);

}  // namespace kx
