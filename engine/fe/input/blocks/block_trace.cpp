#include "fe/input/blocks/block_trace.h"

namespace kx {
namespace {

constexpr size_t kMaxTracedExtension = 31;

struct TypeOfInputRow {
  TypeOfInput value;
  const char* name;
};

#define KX_ROW(value) \
  { value, #value }
// clang-format off
constexpr TypeOfInputRow UTOIMARKER2STRING[] = {
    KX_ROW(UTOI_UNDEF), KX_ROW(UTOI_BLANK), KX_ROW(UTOI_ORTH_NATIVE), KX_ROW(UTOI_ORTH_LATIN),
    KX_ROW(UTOI_ORTH_DIGIT), KX_ROW(UTOI_ORTH_FW_SYMBOL), KX_ROW(UTOI_ORTH_HW_SYMBOL),
    KX_ROW(UTOI_ORTH_FW_PUNC), KX_ROW(UTOI_ORTH_HW_PUNC), KX_ROW(UTOI_PHON_QZP),
    KX_ROW(UTOI_PHON_PYT), KX_ROW(UTOI_ORTH_DIACRITIZED), KX_ROW(UTOI_ORTH_SPELL),
    KX_ROW(UTOI_ORTH), KX_ROW(UTOI_ORTH_SPELL_ALPHANUMERIC), KX_ROW(UTOI_PHON_XTS),
    KX_ROW(UTOI_PHON_UNICODEIPA)};
// clang-format on
#undef KX_ROW

const char* NameOf(const IntMarkerT& marker) {
  if (marker.type != MARKER_SET_TYPE_OF_INPUT) return tts_kx_getMarkerString(marker.type);
  return marker.value() == UTOI_PHON_QZP ? "UTOI_PHONEME_MARKER" : TypeOfInputName(marker.value());
}

const char* ArgumentOf(const IntMarkerT& marker, MarkerStrings strings) {
  const bool shown = marker.type == MARKER_SET_TN || marker.type == MARKER_SET_PHON ||
                     marker.type == MARKER_SET_LANG || marker.type == MARKER_SET_HEXA ||
                     marker.type == MARKER_INT_HEXA;
  if (!shown || strings == MarkerStrings::kHide) return "";
  return marker.text().size() <= kMaxTracedText ? marker.CStr() : "ARGSTR TOO LONG";
}

const char* ExtensionOf(const IntMarkerT& marker) {
  if (marker.type == MARKER_MULTIWORD) return marker.value() == 1 ? "1" : "0";
  if (marker.extension == nullptr) return "";
  return ViewOf(marker.extension).size() <= kMaxTracedExtension ? marker.extension
                                                                : "EXTSTR TOO LONG";
}

void TraceHeading(const Log& log, BlockId id, const char* label) {
  log.OutText(kLogDetail, "(Mrk) (%s) (tag=%d)", label, int(id));
}

void TraceMarker(const Log& log, int index, const IntMarkerT& marker, MarkerStrings strings) {
  log.OutText(kLogDetail, "[%d] Markers %s[type=%5d %s]  Ref (%u,%u) Cur(%u,%u) %s Ext=%d %s",
              index, marker.origin == MarkerOrigin::kSystem ? "[INT] " : "", int(marker.type),
              NameOf(marker), marker.ref_pos, marker.ref_len, marker.cur_pos, marker.cur_len,
              ArgumentOf(marker, strings), int(marker.extension_alphabet), ExtensionOf(marker));
  for (int i = 0; i < marker.piece_count; ++i) {
    log.OutText(kLogDetail, "[UTOI] Offsets[%d] %u,%u", i, marker.pieces[i].offset,
                marker.pieces[i].length);
  }
}

}  // namespace

const char* TypeOfInputName(u32 value) {
  for (const TypeOfInputRow& row : UTOIMARKER2STRING) {
    if (row.value == value) return row.name;
  }
  return UTOIMARKER2STRING[0].name;
}

void tts_kx_marker_TraceTxt(const Log& log, const TextBlock& block, const char* label) {
  if (!log.IsOn(kLogDetail)) return;
  const int id = int(block.id());
  const int length = int(block.size());
  if (block.empty() || block.size() >= kMaxTracedText) {
    log.OutText(kLogDetail, "(Txt) (%s) (tag=%d) len=%d (%s)", label, id, length,
                block.empty() ? "EMPTY TXT" : "TXT TOO LONG");
  } else {
    log.OutText(kLogDetail, "(Txt) (%s) (tag=%d) len=%d (UTF8) \"%.*s\"", label, id, length,
                KX_SV(block.view()));
  }
}

void tts_kx_marker_TraceMrk(const Log& log, const MarkerBlock& block, const char* label,
                            MarkerStrings strings) {
  if (!log.IsOn(kLogDetail)) return;
  TraceHeading(log, block.id(), label);
  for (int index = 0; const IntMarkerT& marker : block) TraceMarker(log, index++, marker, strings);
}

void tts_kx_marker_TraceMrk(const Log& log, BlockId id, std::span<const MarkerT> markers,
                            const char* label, MarkerStrings strings) {
  if (!log.IsOn(kLogDetail)) return;
  TraceHeading(log, id, label);
  for (int index = 0; const MarkerT& marker : markers) {
    const IntMarkerT widened{.type = marker.type,
                             .ref_pos = marker.ref_pos,
                             .ref_len = marker.ref_len,
                             .cur_pos = marker.cur_pos,
                             .cur_len = marker.cur_len,
                             .arg = marker.arg};
    TraceMarker(log, index++, widened, strings);
  }
}

}  // namespace kx
