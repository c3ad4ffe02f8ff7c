#include "fe/adapt/be_adapt.h"

#include "common/base/mrblmap.h"
#include "common/runtime/component.h"
#include "common/sentence/nlu_string.h"
#include "common/sentence/sentence.h"
#include "common/text/utf8.h"
#include "common/text/utf8_convert.h"
#include "fe/core/depes_client/layer_set.h"
#include "fe/core/depes_client/rule_engine.h"
#include "fe/support/normalised_text.h"
#include "fe/support/settings.h"

namespace kx {
namespace {

enum class Event : u32 { kOutOfMemory = 64000 };

constexpr std::string_view kPreModule = "pre_be_adapt";
constexpr std::string_view kPostModule = "post_be_adapt";
constexpr std::string_view kLexicon = "adaptlex";
constexpr std::string_view kConfiguration = "adaptcfg";
constexpr std::string_view kCanonicalMap = "normal";
constexpr size_t kMaxFeatures = 10;
constexpr size_t kMaxFeatureName = 9;
constexpr size_t kNoLayer = SIZE_MAX;
constexpr size_t kNoStar = SIZE_MAX;

// Structural symbols of the transcription layer.
constexpr std::string_view kUserRun = "\u25c4/+";
constexpr std::string_view kPromptOpen = "\u25ba\u2195";
constexpr std::string_view kPromptClose = "\u2195\u25ba";
// The case and gender annotation's brackets and the run symbols in the code page of phoneme
// strings, which the second pass's output is in.
constexpr char kDepesCaseOpen = '\x1e';
constexpr char kDepesCaseClose = '\x1f';
constexpr std::string_view kDepesUserRun = "\x11/+";
constexpr std::string_view kDepesPromptOpen = "\x10\x12";
constexpr std::string_view kDepesPromptClose = "\x12\x10";
constexpr std::string_view kQuestionTag = "\\TQ\\";

enum class FeatureType : u32 { kNlu = 0, kPrm = 1, kBnd = 2, kLng = 3 };
// By their number.
constexpr std::array<std::string_view, 4> kFeatureTypeNames = {"NLU", "PRM", "BND", "LNG"};
enum class Pass { kFirst, kSecond };

std::string_view FirstChar(std::string_view text) {
  return text.empty() ? text : text.substr(0, tts_kx_utf8_GetNextUtf8Offset(text, 0));
}

struct Feature {
  explicit Feature(Heap heap) : name(heap), values(heap) {}

  mrblstring name;
  FeatureType type = FeatureType::kNlu;
  mrblmap<mrblstring, mrblstring> values;
};

// Where each kind of content lies among the layers; kNoLayer for one that is switched off.
struct LayerTable {
  size_t phon = 0, ortho = 1, pos = 2, cgn = 3, lng = 4;
  size_t prm = kNoLayer, hexa = 5, tn = kNoLayer, cls = 6;
  size_t count = 7;

  static LayerTable For(bool prm_layer, bool tn_layer) {
    LayerTable table;
    size_t next = table.lng + 1;  // behind the layers that are always there
    if (prm_layer) table.prm = next++;
    table.hexa = next++;
    if (tn_layer) table.tn = next++;
    table.cls = next++;
    table.count = next;
    return table;
  }
};

class BeAdapt : public Component {
 public:
  static constexpr ModuleInfo kModule{"BE_ADAPT", "5.0", 251};
  static constexpr u32 kTag = 503;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit BeAdapt(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    KX_TRY(rules_.Open(rsrc()));
    KX_TRY(dictionaries_.Open(rsrc()));
    return hlp_VoiceSetup();
  }
  ErrorCode ObjReopen() { return hlp_VoiceSetup(); }
  ErrorCode ProcessStart(SafeHandle) { return kOk; }
  ErrorCode ProcessEnd() { return kOk; }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);

 private:
  ErrorCode hlp_VoiceSetup();
  ErrorCode ReadFeatures();
  ErrorCode ReadFeatureValues(Feature& feature);
  ErrorCode RunPass(const Sentence& sentence, Pass pass);
  ErrorCode SetupDepesInput(const Sentence& sentence, std::string_view module, Pass pass);
  ErrorCode TakeRecord(const Sentence& sentence, Word record, Pass pass);
  ErrorCode LayOutWord(const Sentence& sentence, Word word, Pass pass);
  ErrorCode ClassCharacter(Word word, mrblstring& out) const;
  ErrorCode PrepareTranscription(Word word);
  ErrorCode CloseRuns(WordType type);
  ErrorCode AddSeparator(const Sentence& sentence, Word word);
  ErrorCode OpenRuns(WordType type);
  static size_t StarOf(std::string_view transcription);
  ErrorCode AddWordLayers(Word word, std::string_view transcription, std::string_view class_char);
  ErrorCode AddCaseGender(Word record);
  ErrorCode AddCaseGenderTag(Word record);
  ErrorCode OpenTnSpan(Word record);
  ErrorCode CatchUpTnLayer(Word word);
  ErrorCode ExtendTnSpan(Word word, size_t separators, size_t start, size_t length);
  ErrorCode AddTnTag();
  ErrorCode FlushTnLayer();
  ErrorCode CoverTnLayer(size_t characters);
  ErrorCode FinishLayers();
  ErrorCode HandLayersToRules(std::string_view module);
  ErrorCode PadWords();
  ErrorCode PadBlanks();
  ErrorCode DoPostprocessing(const Sentence& sentence, std::string_view input, Pass pass);
  ErrorCode MarkQuestion();
  ErrorCode OutputToLingDB(const Sentence& sentence) const;
  ErrorCode AdaptByLexicon(const Sentence& sentence);
  ErrorCode hlp_UpdateLdb(Word word, std::string_view entry);
  ErrorCode AppendFeatureValue(const Feature& feature, Word word);
  u16 BoundaryAfter(Word word) const;

  SharedObject<iLingDB> lingdb_;
  RuleEngine rules_;
  Dictionaries dictionaries_;
  DepesLayerSet layers_{rsrc()};
  LayerTable table_;
  bool use_tn_tag_ = false;
  bool doc_class_map_ = false;
  bool prm_layer_ = false;
  bool has_lexicon_ = false;
  bool has_rules_ = false;
  bool training_ = false;
  u8 lexicon_parts_ = 1;
  Vector<Feature> features_{heap()};
  bool question_ = false;
  u16 engine_layers_ = 0;

  // The runs of user and of prompt words that are open, and the boundary that the next word
  // writes.
  struct Runs {
    bool user = false;
    bool prompt = false;
    std::optional<u16> pending_boundary;
  };
  // The word laid out last, which case and gender records and TN records refer to.
  struct LastWord {
    bool exists = false;
    std::string_view transcription;
    size_t star = kNoStar;  // where its "*" lies in the transcription layer, in bytes
    size_t end = 0;         // in the text
    // In characters of the transcription layer, from where its transcription begins: the blanks,
    // symbols and separator before it are not counted. Its case and gender tag is.
    size_t length = 0;
  };
  // The text-normalisation span that the TN layer is still to get: its tag, its text positions
  // and its length in characters of the transcription layer.
  struct TnSpan {
    std::string_view tag;
    size_t start = 0;
    size_t end = 0;
    size_t length = 0;
  };
  // The state of the walk over the records of one pass, each part advanced by its own steps.
  struct Walk {
    Runs runs;
    LastWord last;
    std::optional<TnSpan> tn;
  } walk_;
  mrblstring phonemes_{heap()};
  mrblstring output_{heap()};
  mrblstring key_{heap()};
  mrblstring selector_{heap()};
};

size_t CountOf(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + part.size()))
    ++count;
  return count;
}

ErrorCode BeAdapt::hlp_VoiceSetup() {
  features_.Clear();
  training_ = params().TextOr("voicelexicontraining") == "yes";
  prm_layer_ = params().UIntOr("prmigexists", 0) == 1;
  FeSettings settings(dictionaries_);
  use_tn_tag_ = settings["usetntag"].StartsWithOne();
  doc_class_map_ = settings["docclassmap"].Text().starts_with("yes");
  KX_TRY(settings.status());
  table_ = LayerTable::For(prm_layer_, use_tn_tag_);
  layers_.set_layer_count(table_.count);
  has_rules_ = rules_.HasModule(kPreModule) || rules_.HasModule(kPostModule);
  has_lexicon_ = dictionaries_.Exists(kLexicon);
  lexicon_parts_ = 1;
  return has_lexicon_ ? ReadFeatures() : kOk;
}

ErrorCode BeAdapt::ReadFeatures() {
  FeSettings config(dictionaries_, kConfiguration, DctSource::kVoice);
  lexicon_parts_ = u8(std::clamp(config["nrdctpart"].NumberOr(1), 1, 255));
  const Setting names_setting = config["fn"];
  if (!names_setting.present()) return kOk;
  mrblstring names(heap());
  KX_TRY(names.Assign(names_setting.entries()[0].text));
  const Setting types_setting = config["ft"];
  mrblstring types(heap());
  KX_TRY(types.Assign(types_setting.present() ? types_setting.entries()[0].text : ""));

  std::array<std::string_view, kMaxFeatures> name_list{};
  size_t name_count = 0;
  for (const std::string_view name : Tokens(names, ";")) {
    if (name_count < kMaxFeatures) name_list[name_count++] = name.substr(0, kMaxFeatureName);
  }
  std::array<FeatureType, kMaxFeatures> type_list{};
  size_t count = name_count;
  if (types_setting.present()) {
    count = 0;
    for (const std::string_view type : Tokens(types, ";")) {
      const auto found = std::ranges::find(kFeatureTypeNames, type);
      if (found != kFeatureTypeNames.end() && count < kMaxFeatures)
        type_list[count++] = FeatureType(found - kFeatureTypeNames.begin());
    }
  }
  for (size_t i = 0; i < count; ++i) {
    KX_TRY(features_.Emplace(heap()));
    Feature& feature = features_.back();
    KX_TRY(feature.name.Assign(name_list[i]));
    feature.type = type_list[i];
    KX_TRY(ReadFeatureValues(feature));
  }
  return kOk;
}

// The keys "1name", "2name" and so on, up to the first that is missing, each "value;mapped".
ErrorCode BeAdapt::ReadFeatureValues(Feature& feature) {
  for (u32 n = 1;; ++n) {
    mrblstring key(heap());
    KX_TRY(key.AssignAll({tts_kx_QZ_utoa(n), feature.name}));
    DctEntries entries;
    if (dictionaries_.Lookup(kConfiguration, key, entries, DctSource::kVoice).failed() ||
        entries.empty()) {
      return kOk;
    }
    const std::string_view entry = entries[0].text;
    const size_t cut = entry.find(';');
    if (cut == entry.npos) continue;
    mrblstring value_key(heap()), value(heap());
    KX_TRY(value_key.Assign(entry.substr(0, cut)));
    KX_TRY(value.Assign(entry.substr(cut + 1)));
    const ErrorCode added = feature.values.Insert(std::move(value_key), std::move(value));
    if (added.failed() && !added.Is(Reason::kAlreadyPresent)) return added;
  }
}

ErrorCode BeAdapt::Process(SafeHandle lingdb, ProcessResult& result) {
  result = RESULTS_FULL;
  KX_TRY(rules_.GetLayerCount(engine_layers_));
  const Sentence sentence(*lingdb_.table(), lingdb);
  if (sentence.Text().size() < 2) return kOk;
  KX_TRY(sentence.Set(LD_SE_SYNTAX, ""));
  if (!has_lexicon_ && !has_rules_) return kOk;
  question_ = false;
  ErrorCode status = RunPass(sentence, Pass::kFirst);
  if (status.ok() && has_lexicon_ && !training_) status = AdaptByLexicon(sentence);
  if (status.ok()) status = RunPass(sentence, Pass::kSecond);
  layers_.FreeLayers();
  return status;
}

ErrorCode BeAdapt::RunPass(const Sentence& sentence, Pass pass) {
  const std::string_view module = pass == Pass::kFirst ? kPreModule : kPostModule;
  KX_TRY(SetupDepesInput(sentence, module, pass));
  mrblstring input(heap());
  KX_TRY(input.Assign(layers_.text(table_.phon)));
  bool ran = false;
  if (pass == Pass::kFirst || !training_) {
    ran = rules_.ExecModule(module).ok();  // a module that fails leaves the pass without effect
  }
  if (pass == Pass::kFirst && !ran) return kOk;
  std::string_view layer;
  if (ran || !training_) {
    KX_TRY(rules_.GetLayer(0, layer));
  } else {
    layer = input;  // as laid out: the rules did not run
  }
  KX_TRY(output_.Assign(layer));
  if (pass == Pass::kSecond) {
    KX_LOG(log(), kLogDetail, "%.*s O1: %s", KX_SV(module), output_.CStr());
  }
  KX_TRY(DoPostprocessing(sentence, input, pass));
  if (pass == Pass::kFirst) {
    KX_LOG(log(), kLogDetail, "%.*s O1: %s", KX_SV(module), output_.CStr());
  }
  KX_TRY(OutputToLingDB(sentence));
  return pass == Pass::kSecond ? sentence.CheckConsistency(kCheckUnstressedWords, kRepairSafe)
                               : kOk;
}

// Lays the sentence's records out in the layers and hands them to the rule engine.
ErrorCode BeAdapt::SetupDepesInput(const Sentence& sentence, std::string_view module, Pass pass) {
  KX_TRY(layers_.StartWritingToLayers());
  walk_ = {};
  for (const Word record : sentence.Words()) KX_TRY(TakeRecord(sentence, record, pass));
  KX_TRY(FinishLayers());
  return HandLayersToRules(module);
}

ErrorCode BeAdapt::TakeRecord(const Sentence& sentence, Word record, Pass pass) {
  const WordType type = record.Type();
  if (type == WORD_PHRASE) {
    walk_.runs.pending_boundary = record.Get(LD_W_PRIORITY);
    return kOk;
  }
  if (type == WORD_CASEGENDER) return walk_.runs.prompt ? kOk : AddCaseGender(record);
  if (type == WORD_INT_TN) return table_.tn != kNoLayer ? OpenTnSpan(record) : kOk;
  return IsSpokenWordType(type) ? LayOutWord(sentence, record, pass) : kOk;
}

ErrorCode BeAdapt::LayOutWord(const Sentence& sentence, Word word, Pass pass) {
  mrblstring class_char(heap());
  KX_TRY(ClassCharacter(word, class_char));
  if (pass == Pass::kFirst) KX_TRY(PrepareTranscription(word));
  const std::string_view transcription = word.Text(LD_W_PHON);
  if (transcription.empty()) return kOk;

  KX_TRY(CloseRuns(word.Type()));
  KX_TRY(CatchUpTnLayer(word));
  const size_t before = layers_.characters(table_.phon);
  if (walk_.last.exists) KX_TRY(AddSeparator(sentence, word));
  KX_TRY(OpenRuns(word.Type()));

  const size_t start = layers_.characters(table_.phon);
  const size_t start_bytes = layers_.text(table_.phon).size();
  KX_TRY(AddWordLayers(word, transcription, class_char));
  const size_t length = layers_.characters(table_.phon) - start;
  KX_TRY(ExtendTnSpan(word, start - before, start, length));
  const size_t star = StarOf(transcription);
  walk_.last = {.exists = true,
                .transcription = transcription,
                .star = star == transcription.npos ? kNoStar : start_bytes + star,
                .end = word.To(),
                .length = length};
  return kOk;
}

// The first character of the word's document class, or of what "docclass_" maps it to.
ErrorCode BeAdapt::ClassCharacter(Word word, mrblstring& out) const {
  const std::string_view nlu = word.Text(LD_W_NLU);
  std::string_view cls;
  for (const std::string_view key : {"S_CLASS", "I_CLASS", "E_CLASS"}) {
    if (tts_kx_hlp_NLUStrFind(nlu, key)) {
      cls = NluValue(nlu, key);
      break;
    }
  }
  if (cls.empty() || !doc_class_map_) return out.Assign(FirstChar(cls));
  mrblstring key(heap());
  KX_TRY(key.AssignAll({"docclass_", cls}));
  FeSettings settings(dictionaries_);
  return out.Assign(FirstChar(settings[key].TextOr("")));
}

// Before the first pass: notes a question tag, drops the tone and pause tags ("\T...\",
// "\/...\") and writes the rest as UTF-8.
ErrorCode BeAdapt::PrepareTranscription(Word word) {
  const std::string_view transcription = word.Text(LD_W_PHON);
  if (Contains(transcription, kQuestionTag)) question_ = true;
  mrblstring cleaned(heap());
  for (size_t at = 0; at < transcription.size();) {
    const bool escape = transcription[at] == '\\' && at + 1 < transcription.size() &&
                        (transcription[at + 1] == '/' || transcription[at + 1] == 'T');
    const size_t close = escape ? transcription.find('\\', at + 1) : transcription.npos;
    if (escape && close != transcription.npos) {
      at = close + 1;
      continue;
    }
    KX_TRY(cleaned.AppendChar(transcription[at++]));
  }
  phonemes_.Clear();
  KX_TRY(AppendDepesAsUtf8(cleaned, phonemes_));
  return word.Set(LD_W_PHON, phonemes_);
}

// Ends the runs of user words and of prompt words that this word does not continue, and sets the
// phrase boundary that came before it.
ErrorCode BeAdapt::CloseRuns(WordType type) {
  Runs& runs = walk_.runs;
  const bool user = type == WORD_USER;
  const bool prompt = type == WORD_PROMPT || type == WORD_REC_PROMPT;
  if (runs.user && !user) {
    KX_TRY(layers_.AddToLayer(table_.phon, kUserRun));
    runs.user = false;
  }
  if (runs.prompt && !prompt) {
    KX_TRY(layers_.AddToLayer(table_.phon, kPromptClose));
    runs.prompt = false;
  }
  if (runs.pending_boundary) {
    KX_TRY(layers_.AddToLayer(table_.phon,
                              *runs.pending_boundary < kPhraseWithoutPause ? " #" : " /"));
    runs.pending_boundary.reset();
  }
  return PadBlanks();
}

// The character of the text in front of the word goes into the orthography layer.
ErrorCode BeAdapt::AddSeparator(const Sentence& sentence, Word word) {
  const std::string_view text = sentence.Text();
  if (word.From() > 0 && word.From() <= text.size()) {
    const size_t previous = tts_kx_utf8_GetPreviousValidUtf8Offset(text, word.From() - 1);
    KX_TRY(layers_.AddToLayer(table_.ortho, text.substr(previous, word.From() - previous)));
  } else {
    KX_LOG(log(), kLogDetail,
           "unexpected empty orthography when filling depes layer (frompos: %d, topos: %d",
           word.From(), word.To());
    KX_TRY(layers_.AddToLayer(table_.phon, " "));
  }
  return PadBlanks();
}

// Opens a run of user words or of prompt words at its first word.
ErrorCode BeAdapt::OpenRuns(WordType type) {
  Runs& runs = walk_.runs;
  if (type == WORD_USER && !runs.user) {
    KX_TRY(layers_.AddToLayer(table_.phon, kUserRun));
    runs.user = true;
    KX_TRY(PadBlanks());
  }
  if ((type == WORD_BEG_PROMPT || type == WORD_BEG_REC_PROMPT) && !runs.prompt) {
    KX_TRY(layers_.AddToLayer(table_.phon, kPromptOpen));
    runs.prompt = true;
    KX_TRY(PadBlanks());
  }
  return kOk;
}

// Where the "*" of the transcription lies, in bytes; the case and gender tag is not searched.
size_t BeAdapt::StarOf(std::string_view transcription) {
  return transcription.substr(0, transcription.find(kAnnotationOpen)).find('*');
}

// The word in each layer; a case and gender tag of its transcription goes behind the padding.
ErrorCode BeAdapt::AddWordLayers(Word word, std::string_view transcription,
                                 std::string_view class_char) {
  const size_t case_part = transcription.find(kAnnotationOpen);
  KX_TRY(layers_.AddToLayer(table_.phon, transcription.substr(0, case_part)));
  KX_TRY(layers_.AddToLayer(table_.ortho, word.Orthography()));
  KX_TRY(layers_.AddToLayer(table_.pos, FirstChar(word.Text(LD_W_POS))));
  KX_TRY(layers_.AddToLayer(table_.cgn, FirstChar(word.Text(LD_W_CGN))));
  // An absent value is a filler, not a tilde of the text.
  const std::string_view filler(&kLayerFiller, 1);
  const std::string_view language = FirstChar(word.Text(LD_W_LNG));
  KX_TRY(language.empty() ? layers_.AddToLayerGen(table_.lng, filler, 1, false)
                          : layers_.AddToLayer(table_.lng, language));
  if (table_.prm != kNoLayer) {
    const std::string_view prominence = FirstChar(word.Text(LD_W_PRM));
    KX_TRY(layers_.AddToLayer(table_.prm, prominence.empty() ? "0" : prominence));
  }
  KX_TRY(layers_.AddToLayer(table_.hexa, word.Text(LD_W_HEXA)));
  KX_TRY(class_char.empty() ? layers_.AddToLayerGen(table_.cls, filler, 1, false)
                            : layers_.AddToLayer(table_.cls, class_char));
  KX_TRY(PadWords());
  if (case_part == transcription.npos) return kOk;
  KX_TRY(layers_.AddToLayer(table_.phon, transcription.substr(case_part)));
  return PadBlanks();
}

// The tag belongs to the word laid out last, also to the TN span that covers it.
ErrorCode BeAdapt::AddCaseGender(Word record) {
  const size_t before = layers_.characters(table_.phon);
  KX_TRY(AddCaseGenderTag(record));
  const size_t grown = layers_.characters(table_.phon) - before;
  walk_.last.length += grown;
  if (walk_.tn) walk_.tn->length += grown;
  return kOk;
}

ErrorCode BeAdapt::AddCaseGenderTag(Word record) {
  LastWord& last = walk_.last;
  mrblstring tag(heap());
  KX_TRY(tag.AssignAll({kAnnotationOpen, record.Text(LD_W_TNTAG), kAnnotationClose}));
  const std::string_view phon = layers_.text(table_.phon);
  if (CountOf(last.transcription, "*") == 1 && last.star < phon.size() &&
      record.From() < last.end) {
    // Before the "*", counted from the layers' ends, which the padding has kept together.
    const std::string_view behind = phon.substr(last.star);
    const size_t characters = tts_kx_Utf8_LengthInUtf8chars(behind);
    KX_TRY(layers_.InsertBeforeEnd(table_.phon, tag, i64(behind.size())));
    mrblstring blanks(heap());
    KX_TRY(blanks.AppendRepeated(' ', tts_kx_Utf8_LengthInUtf8chars(tag)));
    for (size_t layer = table_.pos; layer < table_.hexa; ++layer)
      KX_TRY(layers_.InsertBeforeEnd(layer, blanks, i64(characters)));
    last.star = kNoStar;
    return kOk;
  }
  KX_TRY(layers_.AddToLayer(table_.phon, tag));
  return PadBlanks();
}

// The TN layer follows the words one word late, so that a TN record, which stands behind the
// first word of its span, still finds that word uncovered.

// A TN record makes its tag pending; one that is pending and reaches beyond the record's start is
// written first, and the word laid out last then counts as none of the new span.
ErrorCode BeAdapt::OpenTnSpan(Word record) {
  if (walk_.tn && walk_.tn->end > record.From()) {
    KX_TRY(AddTnTag());
    walk_.last.length = 0;
  }
  if (!walk_.tn) {
    KX_TRY(CoverTnLayer(layers_.characters(table_.phon) - walk_.last.length));
  }
  walk_.tn = TnSpan{.tag = record.Text(LD_W_TNTAG),
                    .start = record.From(),
                    .end = record.To(),
                    .length = walk_.last.length};
  return kOk;
}

// Before a word: a pending span that the word leaves is written; without one, the TN layer gets
// blanks up to the words laid out so far.
ErrorCode BeAdapt::CatchUpTnLayer(Word word) {
  const std::optional<TnSpan>& span = walk_.tn;
  if (span && word.From() > span->start && word.From() != span->end) KX_TRY(AddTnTag());
  return FlushTnLayer();
}

// After a word: a pending span takes in the word and the separators before it, or starts again at
// a word that begins where it ends.
ErrorCode BeAdapt::ExtendTnSpan(Word word, size_t separators, size_t start, size_t length) {
  if (!walk_.tn) return kOk;
  TnSpan& span = *walk_.tn;
  if (word.From() != span.end) {
    span.length += separators + length;
    return kOk;
  }
  KX_TRY(CoverTnLayer(start));
  span.length = length;
  return kOk;
}

// "X" and the tag without its first and last characters, fillers to the span's length, "Y" and
// the tag again.
ErrorCode BeAdapt::AddTnTag() {
  const TnSpan pending = *walk_.tn;
  walk_.tn.reset();
  const std::string_view tag = pending.tag;
  const std::string_view inner = tag.size() >= 2 ? tag.substr(1, tag.size() - 2) : "";
  mrblstring span(heap());
  KX_TRY(span.AssignAll({"X", inner}));
  const size_t second = 1 + inner.size();
  const size_t fill_to = pending.length > second ? pending.length - second : 0;
  if (span.size() < fill_to) KX_TRY(span.AppendRepeated(kLayerFiller, fill_to - span.size()));
  KX_TRY(span.AppendAll({"Y", inner}));
  KX_TRY(layers_.AddToLayerGen(table_.tn, span, i64(span.size()), false));
  if (span.size() <= pending.length) return kOk;
  DepesLayerSet::Fill fill{};
  fill.fill(kLayerFiller);
  return layers_.FillToMaxAllLayers(fill);
}

// Blanks under what the transcription layer has beyond the TN layer.
ErrorCode BeAdapt::FlushTnLayer() {
  if (table_.tn == kNoLayer || walk_.tn) return kOk;
  return CoverTnLayer(layers_.characters(table_.phon));
}

// Blanks in the TN layer up to the given length.
ErrorCode BeAdapt::CoverTnLayer(size_t want) {
  const size_t have = layers_.characters(table_.tn);
  if (want <= have) return kOk;
  mrblstring blanks(heap());
  KX_TRY(blanks.AppendRepeated(' ', want - have));
  return layers_.AddToLayerGen(table_.tn, blanks, i64(blanks.size()), false);
}

// After the walk: open runs are closed, the TN layer is completed and the orthography made
// canonical.
ErrorCode BeAdapt::FinishLayers() {
  const Runs& runs = walk_.runs;
  if (runs.user || runs.prompt) {
    KX_TRY(layers_.AddToLayer(table_.phon, runs.user ? kUserRun : kPromptClose));
    KX_TRY(PadBlanks());
  }
  if (table_.tn != kNoLayer) KX_TRY(walk_.tn ? AddTnTag() : FlushTnLayer());

  mrblstring ortho(heap());
  KX_TRY(ortho.Assign(layers_.text(table_.ortho)));
  KX_TRY(dictionaries_.MakeCanonicalWord(kCanonicalMap, ortho));
  return layers_.Replace(table_.ortho, ortho);
}

ErrorCode BeAdapt::HandLayersToRules(std::string_view module) {
  for (size_t layer = 0; layer < table_.count; ++layer) {
    KX_LOG(log(), kLogDetail, "%.*s L%zu: %s", KX_SV(module), layer + 1,
           layers_.text(layer).CStr());
    const std::string_view text = layers_.text(layer);
    KX_TRY(layer < engine_layers_ ? rules_.SetLayer(u16(layer), text)
                                  : rules_.SetOptionalLayer(u16(layer), text));
  }
  return kOk;
}

// After each word all layers but the TN layer have one length: the spelled ones grow by fillers,
// the others repeat their last character.
ErrorCode BeAdapt::PadWords() {
  DepesLayerSet::Fill fill{};
  DepesLayerSet::Selection selection;
  for (size_t layer = 0; layer < table_.count; ++layer) {
    if (layer == table_.tn) continue;
    selection.set(layer);
    const bool spelled = layer == table_.phon || layer == table_.ortho || layer == table_.hexa;
    fill[layer] = spelled ? kLayerFiller : DepesLayerSet::kRepeatLast;
  }
  return layers_.FillToMaxLayerSet(selection, fill);
}

// Separators and brackets are padded with blanks.
ErrorCode BeAdapt::PadBlanks() {
  DepesLayerSet::Fill fill{};
  fill.fill(' ');
  DepesLayerSet::Selection selection;
  for (size_t layer = 0; layer < table_.count; ++layer) selection.set(layer, layer != table_.tn);
  return layers_.FillToMaxLayerSet(selection, fill);
}

ErrorCode BeAdapt::DoPostprocessing(const Sentence& sentence, std::string_view input, Pass pass) {
  if (pass == Pass::kSecond) {
    mrblstring converted(heap());
    KX_TRY(AppendUtf8AsDepes(output_, converted));
    output_.Swap(converted);
  }
  // The run symbols frame words for the rules; no back end reads them, so none that the rules
  // leave reaches a transcription.
  const std::array<std::string_view, 3> run_symbols =
      pass == Pass::kSecond ? std::array{kDepesUserRun, kDepesPromptOpen, kDepesPromptClose}
                            : std::array{kUserRun, kPromptOpen, kPromptClose};
  mrblstring cleaned(heap());
  for (size_t at = 0; at < output_.size(); ++at) {
    if (output_[at] == kLayerFiller) continue;
    const std::string_view rest = output_.view().substr(at);
    const auto symbol = std::ranges::find_if(
        run_symbols, [&](std::string_view run) { return rest.starts_with(run); });
    if (symbol != run_symbols.end()) {
      at += symbol->size() - 1;
      continue;
    }
    if (output_[at] == kDepesCaseOpen) {
      const size_t close = output_.view().find(kDepesCaseClose, at);
      if (close != std::string_view::npos) {
        at = close;
        continue;
      }
    }
    KX_TRY(cleaned.AppendChar(output_[at]));
  }
  output_.Swap(cleaned);
  if (pass == Pass::kFirst) return kOk;
  const bool asks = sentence.Text().ends_with('?') || Contains(input, "*?") || question_;
  if (!asks || Contains(output_, kQuestionTag)) return kOk;
  return MarkQuestion();
}

// The last prosodic group's tone tags ask; where it has none, a question tag goes in front of it.
ErrorCode BeAdapt::MarkQuestion() {
  mrblstring& text = output_;
  std::optional<char> tone;
  // A tone tag is a backslash, "T", the tone and "A" and a backslash, maybe behind a "/".
  const auto tag_at = [&](size_t end) -> std::optional<size_t> {
    if (end < 4 || text[end] != '\\' || text[end - 1] != 'A' || text[end - 3] != 'T')
      return std::nullopt;
    const bool plain = text[end - 4] == '\\';
    const bool with_slash = end >= 5 && text[end - 4] == '/' && text[end - 5] == '\\';
    return plain || with_slash ? std::optional(end - 1) : std::nullopt;
  };
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  if (end > 0) {
    if (const std::optional<size_t> a = tag_at(end - 1)) {
      tone = text[*a - 1];
      text[*a] = 'Q';
    }
  }
  size_t at = end;
  size_t separators = 0;
  while (at > 0) {
    const char ch = text[at - 1];
    if ((ch == '/' && !(at >= 2 && text[at - 2] == '\\')) || ch == '#') break;
    if (ch == ' ' || ch == '-') {
      if (++separators == 3) break;
    }
    if (const std::optional<size_t> a = tag_at(at - 1)) {
      tone = text[*a - 1];
      text[*a] = 'Q';
    }
    --at;
  }
  while (at < text.size() && (text[at] == ' ' || text[at] == '#' ||
                              (text[at] == '/' && !(at > 0 && text[at - 1] == '\\'))))
    ++at;
  if (!tone) return text.Insert(at, kQuestionTag);
  if (at == 0) return kOk;
  const std::array<char, 11> tags = {'\\', '/', 'T', *tone, 'A', '\\', '\\', 'T', *tone, 'Q', '\\'};
  return text.Insert(at, {tags.data(), tags.size()});
}

ErrorCode BeAdapt::OutputToLingDB(const Sentence& sentence) const {
  std::string_view rest = output_;
  for (const Word word : sentence.Words()) {
    if (!IsSpokenWordType(word.Type()) || word.Text(LD_W_PHON).empty()) continue;
    if (Contains(word.Text(LD_W_PHON), "-*")) {
      const std::span<char> text = sentence.Array(LD_SE_TEXT);
      for (size_t at = word.From(); at < word.To() && at < text.size(); ++at) {
        if (text[at] == '-') text[at] = '_';
      }
    }
    const size_t cut = std::min(rest.find_first_of(" #"), rest.size());
    std::string_view item = rest.substr(0, cut);
    rest.remove_prefix(cut);
    if (item.starts_with('-')) item.remove_prefix(1);
    KX_TRY(word.Set(LD_W_PHON, item));
    while (!rest.empty() && Contains(" #/", rest.front())) rest.remove_prefix(1);
  }
  return kOk;
}

ErrorCode BeAdapt::AdaptByLexicon(const Sentence& sentence) {
  for (const Word word : sentence.Words()) {
    const WordType type = word.Type();
    if (type != WORD_DCT && type != WORD_CROSSTOKEN && type != WORD_USER) continue;
    // Grows as the word needs: nothing of the word is cut.
    KX_TRY(key_.Assign(word.Orthography()));
    KX_TRY(dictionaries_.MakeCanonicalWord(kCanonicalMap, key_));
    KX_TRY(key_.AppendAll({":", word.Text(LD_W_PHON)}));
    KX_LOG(log(), kLogDetail, "voice lexicon key= %s", key_.CStr());
    DctEntries entries;
    KX_TRY(dictionaries_.PartLookup(kLexicon, key_, lexicon_parts_, entries, DctSource::kVoice));
    if (entries.size() == 1) {
      mrblstring entry(heap());
      KX_TRY(entry.Assign(entries[0].text));
      KX_TRY(hlp_UpdateLdb(word, entry));
    } else {
      KX_TRY(word.Set(LD_W_PHON, word.Text(LD_W_PHON)));
    }
  }
  return kOk;
}

u16 BeAdapt::BoundaryAfter(Word word) const {
  for (Word next = word.Next(); next; next = next.Next()) {
    if (next.Is(WORD_PHRASE)) return next.Get(LD_W_PRIORITY);
    if (next.From() > word.From()) return 3;
  }
  return 0;
}

ErrorCode BeAdapt::AppendFeatureValue(const Feature& feature, Word word) {
  const auto mapped = [&](std::string_view value) {
    mrblstring key(heap());
    if (key.Assign(value).failed()) return value;
    const mrblstring* found = feature.values.Find(key);
    return found != nullptr ? found->view() : value;
  };
  switch (feature.type) {
    case FeatureType::kNlu: {
      const std::string_view nlu = word.Text(LD_W_NLU);
      for (const auto& [key, value] : feature.values) {
        if (Contains(nlu, key.view())) KX_TRY(selector_.Append(value));
      }
      return kOk;
    }
    case FeatureType::kPrm:
      return selector_.Append(mapped(word.Text(LD_W_PRM)));
    case FeatureType::kLng:
      return selector_.Append(mapped(word.Text(LD_W_LNG)));
    case FeatureType::kBnd:
      return selector_.Append(mapped(tts_kx_QZ_utoa(BoundaryAfter(word))));
  }
  return kOk;
}

ErrorCode BeAdapt::hlp_UpdateLdb(Word word, std::string_view entry) {
  std::string_view adapted = word.Text(LD_W_PHON);
  if (tts_kx_hlp_CntNrPhonWord(adapted) == 1) {
    KX_TRY(selector_.Assign("|"));
    for (size_t i = 0; i < features_.size(); ++i) {
      if (i > 0) KX_TRY(selector_.Append(":"));
      KX_TRY(AppendFeatureValue(features_[i], word));
    }
    KX_TRY(selector_.Append(";"));
    // Less and less specific, down to the entry's first alternative.
    size_t found = entry.find(selector_.view());
    while (found == entry.npos) {
      const size_t colon = selector_.view().rfind(':', selector_.size() - 2);
      if (colon == std::string_view::npos) {
        found = 0;
        break;
      }
      selector_.Truncate(colon + 1);
      found = entry.find(selector_.view());
    }
    const size_t start = entry.find(';', found);
    if (start != entry.npos) {
      // An alternative ends at the next one, or with the entry.
      const size_t end = std::min(entry.find('|', start + 1), entry.size());
      adapted = entry.substr(start + 1, end - start - 1);
      KX_LOG(log(), kLogDetail, "adapted transcription= %.*s", KX_SV(adapted));
    }
  }
  mrblstring copy(heap());
  KX_TRY(copy.Assign(adapted));
  return word.Set(LD_W_PHON, copy);
}

constexpr ComponentInterface IFeBeadapt = MakeStageInterface<BeAdapt>();

}  // namespace

size_t tts_kx_hlp_CntNrPhonWord(std::string_view transcription) {
  size_t count = 1;
  for (size_t at = 1; at < transcription.size(); ++at)
    count += transcription[at] == '*' && transcription[at - 1] == '-';
  return count;
}

ErrorCode tts_kx_be_adapt_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<BeAdapt>(IFeBeadapt, version, table);
}

}  // namespace kx
