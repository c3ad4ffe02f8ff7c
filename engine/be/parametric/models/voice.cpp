/*
 * Fills a Bet3Voice from its RIFF file. Load has ParseFile walk the file, checks that the vital
 * parts came, builds the models from the raw streams and switches the parametric layers on last.
 * The walk is one loop, ParseLevel, which passes each chunk to the handler of its level; a handler
 * whose chunk holds further chunks calls ParseLevel again. Handlers write straight into the voice,
 * so a failed load leaves it partly filled. Stream and equalizer data are detached from the
 * reader, as they are used after it is gone.
 */
#include "be/parametric/models/voice.h"

#include "be/parametric/models/select_module.h"
#include "common/datafiles/riff_reader.h"
#include "common/runtime/param_container.h"

namespace kx {
namespace {

constexpr u32 kNewestVersion = RiffVersion(5, 2, 4);
constexpr std::string_view kOverridePrefix = "bet3voiceoverride.";
constexpr size_t kMaxKeyLength = 63;
constexpr size_t kMaxTextLength = 255;
constexpr ErrorCode kShortChunk = mrblriff_reader::kModule.Error(Reason::kBadData);
// A parametric voice weighs no features, so any slot will do to say that it uses one.
constexpr i8 kInUse = 1;

using Text = std::array<char, kMaxTextLength + 1>;

class VoiceParser {
 public:
  VoiceParser(const ResourceBundle& rsrc, const Log& log, mrblriff_reader& riff, Bet3Voice& voice)
      : params_(*rsrc.paramc),
        log_(log),
        riff_(riff),
        param_(voice.param),
        features_(voice.features) {}

  ErrorCode select_bet3_ParseRiff() {
    // The walk has to end before path() is read: `depth_` is then 0 after success, and after a
    // failure it is the level that failed.
    const ErrorCode result = ParseLevel(&VoiceParser::ParseTopLevel);
    return log_.Report(result, SelectBet3Event::kCannotParseVoice,
                       {"file", features_.name, "chunk", path(), "qzerror", result});
  }

 private:
  using Handler = ErrorCode (VoiceParser::*)(const RiffChunk&);
  // FEEX, VCAT and a category chunk make the deepest nesting. ParseLevel fills `path_` without a
  // bounds check, so a deeper level needs a larger value here.
  static constexpr size_t kMaxDepth = 3;
  static constexpr size_t kPathStep = 1 + sizeof(u32);  // "/" and an id

  ErrorCode ParseLevel(Handler handler);
  ErrorCode ParseTopLevel(const RiffChunk& chunk);
  ErrorCode ParseFeatureChunk(const RiffChunk& chunk);
  ErrorCode ParseCategoryChunk(const RiffChunk& chunk);
  ErrorCode ParseStreamChunk(const RiffChunk& chunk);
  ErrorCode ParseSynthesisChunk(const RiffChunk& chunk);
  ErrorCode SkipUnknown() const;

  ErrorCode ReadConfiguration();
  std::optional<std::string_view> OverrideOf(std::string_view key) const;
  void ReadFeatureIds(ByteReader& in, std::span<i8> slots, const char* what) const;
  ErrorCode ReadStream();
  ErrorCode ReadStreamHeader(ByteReader in, StreamParam& stream) const;
  ErrorCode ReadPdfSet(ByteReader in, StreamParam& stream) const;

  // Not terminated: at depth 3 it is fifteen characters, such as "/FEEX/VCAT/ALPH", which fill the
  // array.
  std::string_view path() const { return {path_.data(), depth_ * kPathStep}; }

  const ParamContainer& params_;
  const Log& log_;
  mrblriff_reader& riff_;
  VParam& param_;
  UsextractVoiceConfig& features_;
  // After a failure it names the chunk that failed.
  std::array<char, kMaxDepth * kPathStep> path_{};
  size_t depth_ = 0;
  u32 stream_position_ = 0;  // of the current stream's data in the file
};

ErrorCode VoiceParser::ParseLevel(Handler handler) {
  return riff_.ForEachChunk([&](const RiffChunk& chunk) {
    // Steps start at 0, 5 and 10. A handler's failure returns before `depth_` is lowered, here and
    // in the levels above, which keeps the whole path for the report.
    char* const step = &path_[depth_++ * kPathStep];
    step[0] = '/';
    std::copy_n(FourCCText(chunk.id).CStr(), sizeof chunk.id, step + 1);
    KX_TRY((this->*handler)(chunk));
    --depth_;
    return kOk;
  });
}

ErrorCode VoiceParser::SkipUnknown() const {
  KX_LOG(log_, kLogNotice, "Unknown data: %.*s for %s", KX_SV(path()), features_.name.CStr());
  return kOk;
}

ErrorCode VoiceParser::ParseTopLevel(const RiffChunk& chunk) {
  switch (chunk.id) {
    case FourCC("VCFG"):
      return ReadConfiguration();
    case FourCC("EQUA"):
      return riff_.DetachChunkData(param_.equalizer.emplace());
    case FourCC("FEEX"):
      return ParseLevel(&VoiceParser::ParseFeatureChunk);
    case FourCC("STM3"):
      return ReadStream();
    case FourCC("SYNT"):
      return ParseLevel(&VoiceParser::ParseSynthesisChunk);
    default:
      return SkipUnknown();
  }
}

// The chunk is a run of key and value strings. Overrides are looked up here only, so a file
// without VCFG takes none. In the loop an empty override yields to the file's value; for BREAKER
// the step after the loop then applies the empty text all the same, which gives Breaker::kNone.
ErrorCode VoiceParser::ReadConfiguration() {
  ByteReader in;
  KX_TRY(riff_.GetChunkData(in));
  while (!in.at_end()) {
    std::array<char, kMaxKeyLength + 1> key;
    Text value;
    KX_TRY(riff_.ReadStringZ(in, key));
    KX_TRY(riff_.ReadStringZ(in, value));
    const std::string_view replacement = OverrideOf(key.data()).value_or("");
    KX_TRY(param_.Set(key.data(), replacement.empty() ? value.data() : replacement));
  }
  // These two can be overridden where the file does not have them. An empty length, like any
  // other empty override, keeps what there is; an empty breaker cuts nowhere.
  if (const auto breaker = OverrideOf("BREAKER")) KX_TRY(param_.Set("BREAKER", *breaker));
  const std::string_view length = OverrideOf("BRK_LENGTH").value_or("");
  return length.empty() ? kOk : param_.Set("BRK_LENGTH", length);
}

// Looks up prefix and key as one name, such as "bet3voiceoverride.ALPHA". The buffer holds 18 + 63
// characters and no terminator. An absent parameter gives nullopt, which the BREAKER step must
// tell from an empty text.
std::optional<std::string_view> VoiceParser::OverrideOf(std::string_view key) const {
  std::array<char, kOverridePrefix.size() + kMaxKeyLength> buffer;
  size_t length = kOverridePrefix.copy(buffer.data(), buffer.size());
  length += key.copy(buffer.data() + length, kMaxKeyLength);
  const std::string_view name(buffer.data(), length);
  return params_.Has(name) ? std::optional(params_.TextOr(name)) : std::nullopt;
}

ErrorCode VoiceParser::ParseFeatureChunk(const RiffChunk& chunk) {
  if (chunk.id == FourCC("VCAT")) return ParseLevel(&VoiceParser::ParseCategoryChunk);
  ByteReader in;
  KX_TRY(riff_.GetChunkData(in));
  switch (chunk.id) {
    case FourCC("VBOP"):
      features_.ReadVbParams(in);
      break;
    case FourCC("PRE3"):
      ReadFeatureIds(in, features_.presel_slots, "preselection");
      break;
    case FourCC("TRA3"):
      ReadFeatureIds(in, features_.trans_slots, "transition");
      break;
    case FourCC("PHM3"):
      // One code for each of the 256 symbols. The table starts as zeros, so a zero for silence
      // tells Load that it was not filled.
      for (u8& code : param_.phoneme_codes) code = in.U8();
      break;
    default:
      return SkipUnknown();
  }
  return kOk;
}

void VoiceParser::ReadFeatureIds(ByteReader& in, std::span<i8> slots, const char* what) const {
  for (const u16 id : PackedArray<u16>(in.rest())) {
    // An id is the index of its slot. One that has no slot is logged and passed over, and the rest
    // still count.
    if (id < slots.size()) {
      slots[id] = kInUse;
    } else {
      KX_LOG(log_, kLogNotice, "Unknown %s feature: %u for %s", what, id, features_.name.CStr());
    }
  }
}

ErrorCode VoiceParser::ParseCategoryChunk(const RiffChunk& chunk) {
  using Config = UsextractVoiceConfig;
  ByteReader in;
  KX_TRY(riff_.GetChunkData(in));
  switch (chunk.id) {
    case FourCC("ALPH"):
      return features_.ReadAlphabet(riff_, in);
    case FourCC("VOIC"):
      return Config::ReadSymbols(riff_, in, features_.voicing_classes);
    case FourCC("COVO"):
      return Config::ReadSymbols(riff_, in, features_.vowel_classes);
    case FourCC("PLOS"):
      return Config::ReadSymbols(riff_, in, features_.plosive_classes);
    case FourCC("SAFE"):
      return Config::ReadSymbols(riff_, in, features_.safe_classes);
    case FourCC("DIFF"):
      return Config::ReadSymbols(riff_, in, features_.structure_characters,
                                 Config::kMaxStructureCharacters);
    case FourCC("GENF"):
      return features_.ReadGenericFeatures(riff_, in);
    case FourCC("TAGA"):
      return ReadNameList(riff_, in, features_.sentence_types);
    default:
      return SkipUnknown();
  }
}

ErrorCode VoiceParser::ReadStream() {
  if (param_.streams.size() == kMaxModelStreams) return kMalformedModel;
  KX_TRY(param_.streams.Emplace(param_.streams.heap()));
  // Must be taken before the walk below moves the reader on, as ParseStreamChunk measures offsets
  // from here.
  stream_position_ = riff_.GetPosition();
  KX_TRY(riff_.DetachChunkData(param_.streams.back().chunk));
  return ParseLevel(&VoiceParser::ParseStreamChunk);
}

ErrorCode VoiceParser::ParseStreamChunk(const RiffChunk& chunk) {
  StreamParam& stream = param_.streams.back();
  // The walk runs over the file, but the view is cut from the detached data. If the stream's data
  // start at 5000 and this chunk's at 5120, the view starts 120 bytes in.
  const ByteSpan payload =
      stream.chunk.reader().At(riff_.GetPosition() - stream_position_).Bytes(chunk.size);
  switch (chunk.id) {
    case FourCC("STC3"):
      return ReadStreamHeader(ByteReader(payload), stream);
    case FourCC("PDF3"):
      return ReadPdfSet(ByteReader(payload), stream);
    case FourCC("TRE3"):
      stream.trees = payload;
      return kOk;
    case FourCC("CBK3"):
      stream.codebooks = payload;
      return kOk;
    case FourCC("WIN3"):
      if (stream.windows.size() == StreamParam::kMaxChunksOfAKind) return kMalformedModel;
      return stream.windows.Add(payload);
    default:
      return SkipUnknown();
  }
}

ErrorCode VoiceParser::ReadStreamHeader(ByteReader in, StreamParam& stream) const {
  using Generation = StreamParam::Generation;
  stream.kind = TrackKind(in.U32());
  const u32 dimension = in.U32();
  stream.is_msd = in.U8() != 0;
  stream.voicing_threshold = in.I32();
  Text name, setting, method;
  KX_TRY(riff_.ReadStringZ(in, name));
  // Each coefficient takes at least two bytes, the terminators of two empty strings, so 25 of them
  // need 50. The test comes before Fill, so that a damaged dimension cannot ask for a huge
  // allocation.
  if (!in.RequireRoom(dimension, 2)) return kShortChunk;

  KX_TRY(stream.coefficients.Fill(dimension, Generation::kUnknown));
  for (Generation& generation : stream.coefficients) {
    KX_TRY(riff_.ReadStringZ(in, setting));
    KX_TRY(riff_.ReadStringZ(in, method));
    // Any other method, like a setting that is neither ON nor OFF, leaves kUnknown.
    if (ViewOf(method.data()) != "MLPG2") continue;
    if (ViewOf(setting.data()) == "ON") generation = Generation::kOn;
    if (ViewOf(setting.data()) == "OFF") generation = Generation::kOff;
  }
  return kOk;
}

ErrorCode VoiceParser::ReadPdfSet(ByteReader in, StreamParam& stream) const {
  if (stream.pdf_sets == StreamParam::kMaxChunksOfAKind) return kMalformedModel;
  Text name;
  KX_TRY(riff_.ReadStringZ(in, name));
  in.Align(sizeof(u32));
  // All sets count towards the limit, but the view is taken from the first alone, behind its name
  // and padding.
  if (stream.pdf_sets++ == 0) stream.pdfs = in.rest();
  return kOk;
}

ErrorCode VoiceParser::ParseSynthesisChunk(const RiffChunk& chunk) {
  if (chunk.id != FourCC("SYNC")) return SkipUnknown();
  ByteReader in;
  Text key;
  KX_TRY(riff_.GetChunkData(in));
  KX_TRY(riff_.ReadStringZ(in, key));
  // With another key, or no SYNC chunk, `synth_type` keeps its default.
  return ViewOf(key.data()) == "SYNTH_TYPE" ? riff_.ReadStringZ(in, param_.synth_type) : kOk;
}

ErrorCode ParseFile(const ResourceBundle& rsrc, const Log& log, Bet3Voice& voice) {
  mrblriff_reader riff(rsrc);
  const ErrorCode opened =
      riff.ObjOpen(RiffSource::kBroker, voice.features.name, FourCC("FIX3"), kNewestVersion);
  // A voice that is not there, whether the broker lacks its string or the file has no chunk, is
  // reported as missing data.
  if (opened.Is(Reason::kNotFound)) return kMalformedModel;
  KX_TRY(kSelectBet3Module.Relabel(opened));
  KX_TRY(VoiceParser(rsrc, log, riff, voice).select_bet3_ParseRiff());
  return riff.ObjClose();
}

}  // namespace

ErrorCode Bet3Voice::Load(const ResourceBundle& rsrc, std::string_view key) {
  const Log log(rsrc, kSelectBet3Module);
  // Comes first, because ParseFile opens the file by this name.
  KX_TRY(features.name.Assign(key));
  KX_TRY(ParseFile(rsrc, log, *this));
  // Needs `param.order`, which a VCFG chunk may set after EQUA was read, so it waits for the whole
  // file.
  const bool short_equalizer = param.equalizer && Equalizer().empty();
  // FindDurations takes the first stream without a test, so a voice with none must fail here.
  if (param.phoneme_codes[kSilenceSymbol] == 0 || param.streams.empty() || short_equalizer) {
    return log.Fail(SelectBet3Event::kIncompleteVoice, Reason::kBadData, {"file", key});
  }
  KX_TRY(data.LoadVData(log, param));
  features.SwitchOnParametricLayers();
  return kOk;
}

ByteSpan Bet3Voice::Equalizer() const {
  if (!param.equalizer) return {};
  // Coefficient 0 has a value too, so order 24 takes 25 values or 100 bytes. The sum is done in 64
  // bits because order -1 becomes 4294967295, and adding 1 in 32 bits would wrap to 0.
  return param.equalizer->reader().Array<i32>(u64{u32(param.order)} + 1).bytes();
}

}  // namespace kx
