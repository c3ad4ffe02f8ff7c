#include "fe/prosody/weak_phrasing/weak_phrasing.h"

#include "common/datafiles/riff_model.h"
#include "fe/support/data_names.h"
#include "fe/support/settings.h"

namespace kx::prosody {
namespace {

constexpr char kModelFile[] = "crfphrase_mnc_cfg4";
constexpr char kRuleFile[] = "sprules_mnc_cfg4";
constexpr std::string_view kSettingPrefix = "statbnd_";

// The pitch contours of the tones 1 to 6.
constexpr std::string_view kToneContours[] = {"55", "35", "214", "51", "11", "34"};

// In the order in which the settings of a document class list them.
constexpr size_t PhraseLimits::*kLimitOrder[] = {
    &PhraseLimits::min_promoted, &PhraseLimits::min_split,    &PhraseLimits::max_after_joined,
    &PhraseLimits::min_part,     &PhraseLimits::min_searched, &PhraseLimits::min_after_strong,
    &PhraseLimits::rule_count};

// Takes the next pitch contour off the front; empty when none is left. A digit before "}" belongs
// to a tag.
std::string_view TakeContour(std::string_view& phonemes) {
  for (; !phonemes.empty(); phonemes.remove_prefix(1)) {
    if (!InRange(u8(phonemes.front()), '1', '9') || CharAt(phonemes, 1) == '}') continue;
    const std::string_view contour = phonemes.substr(0, phonemes.find_first_not_of("12345", 1));
    phonemes.remove_prefix(contour.size());
    return contour;
  }
  return "";
}

}  // namespace

DocumentClass tts_kx_getDocumentClass(std::span<const WeakWord> words) {
  for (const WeakWord& word : words) {
    if (Contains(word.document_class, "joyfulstyle")) return DocumentClass::kJoyful;
    if (Contains(word.document_class, "didacticstyle")) return DocumentClass::kDidactic;
    if (Contains(word.document_class, "neutralstyle")) return DocumentClass::kNeutral;
  }
  return DocumentClass::kNone;
}

ErrorCode tts_kx_extractAndConvertTones(const Log& log, std::string_view phonemes,
                                        mrblstring& out) {
  const size_t start = out.size();
  for (std::string_view contour; !(contour = TakeContour(phonemes)).empty();) {
    const auto* known = std::find(std::begin(kToneContours), std::end(kToneContours), contour);
    if (known == std::end(kToneContours)) {
      KX_LOG(log, kLogDetail, "invalid input prone: %.*s\n", KX_SV(contour));
      continue;
    }
    if (out.size() > start) KX_TRY(out.AppendChar('-'));
    KX_TRY(out.AppendChar(char('1' + (known - kToneContours))));
  }
  return out.size() > start ? kOk : out.AppendChar('0');
}

ErrorCode WeakPhrasing::Load(const Dictionaries& dictionaries) {
  model_.Deinit();
  rules_.Clear();
  joyful_ = didactic_ = neutral_ = {};
  FeSettings settings(dictionaries);
  const std::string_view method = settings["statbnd_include"].Text();
  if (method != "CRF" && method != "crf") return settings.status();

  KX_TRY(LoadModel());
  const ErrorCode rules = LoadRules();
  if (rules.failed()) rules_.Clear();
  if (rules.Is(Reason::kOutOfMemory)) return rules;
  const ErrorCode limits = LoadLimits(dictionaries);
  return limits.Is(Reason::kOutOfMemory) ? limits : kOk;
}

ErrorCode WeakPhrasing::BuildName(const char* file, mrblstring& name) const {
  const DataNames names(*rsrc_.paramc);
  KX_TRY(names.Require({kLangCodeParameter, kVoiceParameter, kFeCfgParameter}));
  return names.Build(name, {file}, {.always_packaged = true});
}

ErrorCode WeakPhrasing::LoadModel() {
  mrblstring name(rsrc_.heap);
  if (const ErrorCode built = BuildName(kModelFile, name); built.failed()) {
    KX_LOG(log_, kLogError, "Could not assemble broker string for CRF phrasing model %s",
           kModelFile);
    return built;
  }
  KX_LOG(log_, kLogDetail, "looking for CRF phrasing model %s at %s", kModelFile, name.CStr());
  mrblriff_reader riff(rsrc_);
  const RiffModelLoad load =
      LoadRiffModel(riff, RiffSource::kBroker, name, CrfModel::kForm, CrfModel::kVersion, model_);
  switch (load.stopped_at) {
    case RiffModelStep::kOpen:
      KX_LOG(log_, kLogError, "failed to read CRF phrasing model data - going on without");
      break;
    case RiffModelStep::kRead:
      if (load.result.Is(Reason::kOutOfMemory)) {
        KX_LOG(log_, kLogError, "no memory for CRF phrasing model %s", kModelFile);
        log_.OutPublic(PhrasingEvent::kOutOfMemory);
      } else {
        KX_LOG(log_, kLogError, "error initializing CRF phrasing model %s - going on without",
               kModelFile);
      }
      break;
    case RiffModelStep::kClose:
      KX_LOG(log_, kLogDetail, "cannot complete reading CRF phrasing model %s - going on without",
             kModelFile);
      break;
    case RiffModelStep::kDone:
      KX_LOG(log_, kLogDetail, "CRF phrasing model %s successfully read", kModelFile);
      break;
  }
  return kPhrasingModule.Relabel(load.result);
}

ErrorCode WeakPhrasing::LoadRules() {
  mrblstring name(rsrc_.heap);
  if (const ErrorCode built = BuildName(kRuleFile, name); built.failed()) {
    KX_LOG(log_, kLogError, "Could not assemble broker string for SP rules %s", kRuleFile);
    return built;
  }
  KX_LOG(log_, kLogDetail, "looking for SP rules %s at %s", kRuleFile, name.CStr());
  mrblriff_reader riff(rsrc_);
  const ErrorCode opened =
      riff.ObjOpen(RiffSource::kBrokerQuietly, name, SpRules::kForm, SpRules::kVersion);
  if (opened.ok()) return rules_.Load(riff);
  KX_LOG(log_, kLogError, "no sp rules");
  return opened;
}

// "statbnd_JOY_KEYS" lists the names of the settings that hold the limits of joyful text.
ErrorCode WeakPhrasing::LoadLimits(const Dictionaries& dictionaries) {
  const std::pair<std::string_view, ClassLimits&> classes[] = {
      {"JOY_KEYS", joyful_}, {"DID_KEYS", didactic_}, {"NEU_KEYS", neutral_}};
  FeSettings settings(dictionaries);
  mrblstring key(rsrc_.heap);
  mrblstring names(rsrc_.heap);
  for (const auto& [list, limits] : classes) {
    KX_TRY(key.AssignAll({kSettingPrefix, list}));
    KX_TRY(names.Assign(settings[key].Text()));
    size_t index = 0;
    for (const std::string_view name : Tokens(names, ",")) {
      if (index == limits.size()) break;
      KX_TRY(key.AssignAll({kSettingPrefix, name}));
      limits[index++] = u16(settings[key].NumberOr(0));
      KX_TRY(settings.status());
    }
    KX_TRY(settings.status());
  }
  return kOk;
}

// The limits that are set for neutral text serve joyful text only; voices are tuned to that.
PhraseLimits WeakPhrasing::LimitsFor(DocumentClass document_class) const {
  PhraseLimits limits;
  const auto override_with = [&](const ClassLimits& values) {
    for (size_t i = 0; i < std::size(kLimitOrder); ++i) {
      if (values[i] != 0) limits.*kLimitOrder[i] = values[i];
    }
  };
  if (document_class == DocumentClass::kDidactic) override_with(didactic_);
  if (document_class == DocumentClass::kJoyful) {
    override_with(joyful_);
    override_with(neutral_);
  }
  return limits;
}

void WeakPhrasing::Process(std::span<WeakWord> words, bool customised) {
  if (words.empty()) return;
  if (!customised) IgnoreFailure(CrfWeakPhrasing(words));
  IgnoreFailure(punctuation_.PuncPhrasing(words, LimitsFor(tts_kx_getDocumentClass(words))));
}

void WeakPhrasing::IgnoreFailure(ErrorCode result) const {
  if (result.Is(Reason::kOutOfMemory)) log_.OutPublic(PhrasingEvent::kOutOfMemory);
}

ErrorCode WeakPhrasing::CrfWeakPhrasing(std::span<WeakWord> words) {
  if (lines_.size() < words.size()) {
    KX_TRY(joined_.Resize(words.size(), rsrc_.heap));
    KX_TRY(lines_.Resize(words.size(), rsrc_.heap));
  }
  for (size_t i = 0; i < words.size(); ++i) KX_TRY(Observe(words[i], joined_[i], lines_[i]));
  KX_TRY(model_.Process(std::as_const(lines_).span().first(words.size()), labels_));

  // A word is at the beginning, in the middle or at the end of its phrase, or is a single one.
  for (size_t i = 0; i < std::min(words.size(), labels_.size()); ++i) {
    KX_LOG(log_, kLogDetail, "returned labels: %s\n", labels_[i].CStr());
    const char place = CharAt(labels_[i], 0);
    if (Contains("BM", place)) words[i].boundary = BoundaryType::kUndecided;
    if (Contains("ES", place)) words[i].boundary = BoundaryType::kWeak;
  }
  return kOk;
}

ErrorCode WeakPhrasing::Observe(WeakWord& word, mrblstring& joined, mrblstring& line) const {
  if (word.pos == "{T:comma}") word.pos = "g";
  u32 pieces = 0;
  joined.Clear();
  for (const std::string_view piece : Tokens(word.orthography, "-")) {
    KX_TRY(joined.Append(piece));
    ++pieces;
  }
  if (pieces > 0) word.orthography = joined;

  const std::string_view text = pieces > 0 ? word.orthography : "-";
  const u32 length = u32(tts_kx_Utf8_LengthInUtf8chars(text));
  KX_TRY(line.AssignAll({text, " ", tts_kx_QZ_utoa(length), " ", word.pos, " "}));
  KX_TRY(tts_kx_extractAndConvertTones(log_, word.phonemes, line));
  KX_TRY(line.AppendAll({" ", tts_kx_QZ_utoa(std::max(pieces, 1u)), " ", FirstCharacters(text, 1),
                         " ", LastCharacters(text, 1), " "}));
  KX_TRY(length < 2 ? line.Append("NULL NULL")
                    : line.AppendAll({FirstCharacters(text, 2), " ", LastCharacters(text, 2)}));
  if (pieces > 0) KX_LOG(log_, kLogDetail, "Crf Phrasing Obversation: %s", line.CStr());
  return kOk;
}

}  // namespace kx::prosody
