#include "be/uselect/voice_queries.h"

namespace kx::uselect {
namespace {

u8 ProminenceOfAccent(u8 accent_code) {
  constexpr u8 kUnaccented = 1;
  if (accent_code == AccentCode::kEmphasis) return Prominence::kEmphasised;
  return accent_code <= AccentCode::kOtherAccent ? u8{Prominence::kAccented} : kUnaccented;
}

ErrorCode tts_kx_uselect_getMaxPrm(const DataParts& parts, u32& highest) {
  const PreselFeatureEntry* feature = parts.voice().Feature(PreselKind::kProminence);
  if (feature == nullptr) feature = parts.voice().Feature(PreselKind::kAccentCode);
  if (feature == nullptr) return kUselectModule.Error(Reason::kFailure);
  for (const DataPart& part : parts.all()) {
    for (u32 unit = 0; unit < part.units->unit_count; ++unit) {
      u8 level = feature->FieldIn(part.units->features[unit]);
      if (feature->kind == PreselKind::kAccentCode) level = ProminenceOfAccent(level);
      if (level != Prominence::kSilence) highest = std::max<u32>(highest, level);
    }
  }
  return kOk;
}

bool TellsBoundariesApart(const UselVoice& voice) {
  const std::span<const PreselFeatureEntry> features = voice.features();
  return std::any_of(features.begin(), features.end(), [](const PreselFeatureEntry& feature) {
    return feature.kind == PreselKind::kPhraseType || (feature.kind >= PreselKind::kSyllableEdge &&
                                                       feature.kind <= PreselKind::kBreakAfterWord);
  });
}

}  // namespace

AlphabetInformation DescribeAlphabet(const UselVoice& voice) {
  AlphabetInformation info;
  size_t count = 0;
  for (u32 byte = voice.min_symbol; byte <= voice.max_symbol; ++byte) {
    const u8 symbol = u8(byte);
    if (!voice.IsPhoneme(symbol)) continue;
    info.symbols[count] = char(symbol);
    info.voicing_classes[count] = voice.ClassOf(voice.voicing_classes, symbol);
    info.vowel_classes[count] = voice.ClassOf(voice.vowel_classes, symbol);
    info.plosive_classes[count] = voice.ClassOf(voice.plosive_classes, symbol);
    info.safe_classes[count++] = voice.ClassOf(voice.safe_classes, symbol);
  }
  CopyCut(voice.structure_characters, info.structure_characters);
  if (voice.Has(PreselKind::kTone)) CopyCut("1234", info.tones);
  std::span<char> room = info.sentence_types;
  for (const mrblstring& type : voice.sentence_types) {
    for (std::string_view piece : {type.view(), std::string_view(" ")}) {
      room = room.subspan(CopyCut(piece, room).size());
    }
  }
  return info;
}

ErrorCode QueryCapability(const DataParts& parts, std::string_view name, u32& value) {
  const UselVoice& voice = parts.voice();
  value = 0;
  if (name == "max-PRM") return tts_kx_uselect_getMaxPrm(parts, value);
  if (name == "PRM") {
    value = voice.Has(PreselKind::kProminence) || voice.Has(PreselKind::kAccentCode);
  } else if (name == "BND") {
    value = TellsBoundariesApart(voice);
  } else {
    return kUselectModule.Error(Reason::kFailure);
  }
  return kOk;
}

size_t tts_kx_uselect_CountPhonemes(const UselVoice& voice, std::string_view text) {
  size_t count = 0;
  char closing = '\0';
  for (char byte : text) {
    if (closing != '\0') {
      if (byte == closing) closing = '\0';
    } else if (byte == '[' || byte == '\\') {
      closing = byte == '[' ? ']' : byte;
    } else {
      count += voice.IsPhoneme(u8(byte));
    }
  }
  return text.size() > 1 ? std::max<size_t>(count, 2) : count;
}

}  // namespace kx::uselect
