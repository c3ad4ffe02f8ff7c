// Reads a model's chunks. In the text form most are lines of text; in the binary form, which a
// chunk "FAST" announces, the maps and weights are ready to use.
//
//   MODE        the type               RDER        the feature patterns
//   QRKL, KEYL  the labels             QRKO, KEYO  the observations
//   SPRS        asks for sparse store  OBSW        the weights, after the maps and SPRS
//   RULE        forcing rules          PARA        settings for the caller
#include "fe/core/crf/model.h"

namespace kx::crf {
namespace {

constexpr u32 kMarkovType = 1;
constexpr size_t kBinaryPatternRoom = 100;
// A u32 index and an i32 weight.
constexpr size_t kBinaryWeightSize = 8;

// Fills a model during one load. Load picks the form, each form hands the chunks one by one to its
// own dispatcher, and both share the handling of common chunks, patterns and weights. The members
// carry what one chunk must tell a later one.
class Loader {
 public:
  Loader(mrblriff_reader& riff, const Log& log, Model& model)
      : riff_(riff), log_(log), model_(model) {}

  ErrorCode Load(bool nested) {
    RiffChunk fast;
    const RiffSearch search = nested ? RiffSearch::kChildren : RiffSearch::kFromStart;
    const ErrorCode found = riff_.FindChunk(FourCC("FAST"), search, fast);
    KX_TRY(found.ok() ? LoadBinaryForm() : LoadTextForm());
    // Weights that do not fit the two maps make the model unusable, so this is checked before the
    // load can succeed.
    if (!model_.weights.Covers(model_.labels.size(), model_.observations.size())) {
      return kModule.Error(Reason::kNotInitialised);
    }
    // Sparse weights are searched by bisection later, which needs them sorted.
    model_.weights.FinishLoading();
    return kOk;
  }

 private:
  // Both forms

  static bool IsCommon(u32 id) {
    return id == FourCC("PARA") || id == FourCC("RULE") || id == FourCC("SPRS");
  }

  ErrorCode LoadCommonChunk(u32 id) {
    // The mere presence of this chunk is the message; its data is not read. It has to precede the
    // weights because Synchronise allocates the dense table unless the store is sparse by then.
    if (id == FourCC("SPRS")) {
      model_.weights.MakeSparse();
      return kOk;
    }
    ByteReader in;
    KX_TRY(riff_.GetChunkData(in));
    const std::string_view text = AsText(in.rest());
    return id == FourCC("RULE") ? model_.forcing.Load(text, log_) : LoadParameters(text);
  }

  ErrorCode LoadParameters(std::string_view text) {
    // The old entries point into the text that is about to be replaced.
    model_.parameters.Clear();
    KX_TRY(model_.parameter_text.Assign(text));
    // Ends the last string even if the chunk does not, at the price of its last byte.
    if (!text.empty()) model_.parameter_text[text.size() - 1] = '\0';
    for (std::string_view rest = model_.parameter_text; !rest.empty();) {
      // Braces fix the order of the two calls, so the key is taken before the value: "a", NUL,
      // "b", NUL gives the pair a and b.
      KX_TRY(model_.parameters.Add({TakeField(rest, '\0'), TakeField(rest, '\0')}));
    }
    return kOk;
  }

  // Weight indices follow from the number of labels and the order of the observations. The maps
  // are therefore locked here, and later key lines of the text form are ignored.
  ErrorCode Synchronise() {
    maps_locked_ = true;
    return model_.weights.Synchronise(model_.labels.size(), model_.observations, log_);
  }

  // The text of a line "3:abc".
  std::optional<std::string_view> CountedText(std::string_view line) const {
    const std::optional<i32> length = TakeNumber(line);
    // The count limits the text: "2:abc" gives "ab", and a count beyond the end gives what is
    // there. Callers skip a line without a usable count and go on.
    if (length && *length >= 0 && TakePrefix(line, ":")) return line.substr(0, size_t(*length));
    KX_LOG(log_, kLogError, "cannot read from chars");
    return std::nullopt;
  }

  // A new header drops the patterns read so far and restarts the line count.
  void DeclarePatterns(u32 count, bool autouni) {
    model_.patterns.Clear();
    model_.autouni = autouni;
    declared_patterns_ = count;
    pattern_lines_ = 0;
  }

  // Patterns beyond the declared number start again at the first.
  ErrorCode AddPattern(std::string_view line) {
    const std::optional<std::string_view> source = CountedText(line);
    // A bad line takes no index, and a declared number of 0 must not reach the division below.
    if (!source || declared_patterns_ == 0) return kOk;
    // With 2 declared patterns the third line has index 0 and is compiled over the first. The
    // vector grows only in the first round, when the index equals its size.
    const size_t index = pattern_lines_++ % declared_patterns_;
    if (index == model_.patterns.size()) KX_TRY(model_.patterns.Emplace(model_.heap));
    return model_.patterns[index].Compile(*source, log_);
  }

  // The binary form

  ErrorCode LoadBinaryForm() {
    // FAST is a mere marker: its chunk is closed with its data unread before the walk over the
    // chunks begins.
    KX_TRY(riff_.CloseChunk());
    return riff_.ForEachChunk([&](const RiffChunk& chunk) {
      return IsCommon(chunk.id) ? LoadCommonChunk(chunk.id) : LoadBinaryChunk(chunk.id);
    });
  }

  ErrorCode LoadBinaryChunk(u32 id) {
    ByteReader in;
    switch (id) {
      case FourCC("MODE"):
        KX_TRY(riff_.GetChunkData(in));
        // Any other number means a random field.
        model_.is_markov = in.U32() == kMarkovType;
        return kOk;
      case FourCC("RDER"):
        KX_TRY(riff_.GetChunkData(in));
        return LoadBinaryPatterns(in);
      case FourCC("KEYL"):
      case FourCC("KEYO"): {
        // The key map goes on using these bytes after the chunk is left, so it takes ownership of
        // them.
        RiffDetachedData keys;
        KX_TRY(riff_.DetachChunkData(keys));
        return (id == FourCC("KEYL") ? model_.labels : model_.observations)
            .AdoptKeys(std::move(keys));
      }
      case FourCC("QRKL"):
      case FourCC("QRKO"):
        KX_TRY(riff_.GetChunkData(in));
        // The keys chunk of the same map must come earlier, because the nodes are checked against
        // its keys.
        return (id == FourCC("QRKL") ? model_.labels : model_.observations).LoadNodes(in);
      case FourCC("OBSW"):
        // This lays out the weights; until then Set has no valid index to accept.
        KX_TRY(Synchronise());
        KX_TRY(riff_.GetChunkData(in));
        return LoadBinaryWeights(in);
      default:
        return kOk;
    }
  }

  ErrorCode LoadBinaryPatterns(ByteReader in) {
    const u32 count = in.U32();
    in.U32();  // the number of columns
    DeclarePatterns(count, in.U32() != 0);
    // One test after the three reads covers them all.
    if (!in.ok()) return kModule.Error(Reason::kBadData);
    while (count > 0 && !in.at_end()) {
      std::array<char, kBinaryPatternRoom> line;
      KX_TRY(riff_.ReadStringZ(in, line));
      // The strings have the same counted form, "3:abc", as the lines of the text form.
      KX_TRY(AddPattern(line.data()));
    }
    return kOk;
  }

  ErrorCode LoadBinaryWeights(ByteReader in) {
    // A remainder shorter than one record is ignored.
    while (in.remaining() >= kBinaryWeightSize) {
      // Read in a statement of its own, since the order in which arguments are evaluated is not
      // fixed.
      const u32 index = in.U32();
      KX_TRY(model_.weights.Set(index, in.I32()));
    }
    return kOk;
  }

  // The text form

  ErrorCode LoadTextForm() {
    KX_LOG(log_, kLogDetail, "CRF COMP Init...");
    KX_TRY(riff_.ForEachChunk([&](const RiffChunk& chunk) {
      return IsCommon(chunk.id) ? LoadCommonChunk(chunk.id) : LoadTextChunk(chunk);
    }));
    // The two counts are for the log alone; a difference does not fail the load.
    KX_LOG(log_, kLogDetail, "OBS Count from model:%u, OBSW count:%u", declared_weights_,
           weight_lines_);
    return kOk;
  }

  ErrorCode LoadTextChunk(const RiffChunk& chunk) {
    // A search that is refused memory says that there is no such chunk.
    if (chunk.id == FourCC("FAST")) return kOutOfMemory;
    const FourCCText id(chunk.id);
    ByteReader in;
    KX_TRY(riff_.GetChunkData(in));
    if (chunk.id == FourCC("LIST")) {
      KX_LOG(log_, kLogDetail, "ChunkID:%s, cChunk:%u, pChunk:%.*s", id.CStr(), chunk.size,
             KX_SV(AsText(in.rest())));
      return kOk;
    }
    KX_LOG(log_, kLogDetail, "ChunkID:%s, cChunk:%u", id.CStr(), chunk.size);
    if (chunk.id == FourCC("OBSW")) KX_TRY(Synchronise());
    // The buffer is reused for each line, so nothing may keep a view into it. Patterns and key
    // maps copy what they need.
    for (mrblstring line(model_.heap); !in.at_end();) {
      KX_TRY(riff_.ReadStringZ(in, line));
      KX_TRY(LoadLine(chunk.id, line));
    }
    return kOk;
  }

  ErrorCode LoadLine(u32 chunk_id, std::string_view line) {
    switch (chunk_id) {
      case FourCC("MODE"):
        return LoadModeLine(line);
      case FourCC("RDER"):
        // A line that is no complete header is tried as a pattern. The header function works on
        // its own copy of the view, so the line is still whole.
        return LoadReaderHeader(line) ? kOk : AddPattern(line);
      case FourCC("QRKL"):
        return LoadKeyLine(line, 'L', model_.labels);
      case FourCC("QRKO"):
        return LoadKeyLine(line, 'O', model_.observations);
      case FourCC("OBSW"):
        return LoadWeightLine(line);
      default:
        return kOk;
    }
  }

  // "#mdl#type#count" or "#mdl#count"
  ErrorCode LoadModeLine(std::string_view line) {
    const std::optional<i32> first = TakePrefix(line, "#mdl#") ? TakeNumber(line) : std::nullopt;
    // Unlike a bad pattern, key or weight line, a bad mode line ends the load.
    if (!first) {
      KX_LOG(log_, kLogError, "crf riff data error, mode chunk format error");
      return kModule.Error(Reason::kNotInitialised);
    }
    const std::optional<i32> second = TakeNextNumber(line);
    // "#mdl#1#500" is a Markov model with 500 weights. "#mdl#500" has no type, so its one number
    // is the count and the model is a random field.
    model_.is_markov = second && u32(*first) == kMarkovType;
    declared_weights_ = u32(second.value_or(*first));
    return kOk;
  }

  // "#rdr#patterns/columns/autouni"
  bool LoadReaderHeader(std::string_view line) {
    if (!TakePrefix(line, "#rdr#")) return false;
    const std::optional<i32> patterns = TakeNumber(line);
    const std::optional<i32> columns = TakeNextNumber(line);
    const std::optional<i32> autouni = TakeNextNumber(line);
    // The number of columns must be present but is not used further.
    if (!patterns || !columns || !autouni) return false;
    DeclarePatterns(u32(*patterns), *autouni != 0);
    return true;
  }

  ErrorCode LoadKeyLine(std::string_view line, char map_letter, KeyMap& map) const {
    std::string_view header = line;
    // The size is only logged. Parsing a copy leaves the line intact for CountedText.
    if (const auto count = TakePrefix(header, "#qrk#") ? TakeNumber(header) : std::nullopt) {
      KX_LOG(log_, kLogDetail, "Quark %c Size:%d", map_letter, *count);
      return kOk;
    }
    const std::optional<std::string_view> key = CountedText(line);
    // Keys are numbered in the order of their lines; a skipped or repeated one uses no number.
    // Cutting at a NUL keeps the rule that Insert sets for its keys.
    return key && !maps_locked_ ? map.Insert(UpToNul(*key)) : kOk;
  }

  // "index=weight"
  ErrorCode LoadWeightLine(std::string_view line) {
    ++weight_lines_;
    const std::optional<i32> index = TakeNumber(line);
    const std::optional<i32> weight = TakePrefix(line, "=") ? TakeNumber(line) : std::nullopt;
    // A line that cannot be parsed is logged and skipped, but an index outside the layout fails
    // the load.
    if (index && weight) return model_.weights.Set(u32(*index), *weight);
    KX_LOG(log_, kLogError, "Bad format of OBSW chunk");
    return kOk;
  }

  mrblriff_reader& riff_;
  const Log& log_;
  Model& model_;
  // Set once the weights are laid out.
  bool maps_locked_ = false;
  size_t declared_patterns_ = 0;
  // Counts well-formed patterns since the last header.
  size_t pattern_lines_ = 0;
  u32 declared_weights_ = 0;
  u32 weight_lines_ = 0;
};

}  // namespace

// Each call uses a fresh loader, so no counts or locks carry over. After an error the model may be
// partly filled.
ErrorCode LoadModel(mrblriff_reader& riff, bool nested, const Log& log, Model& model) {
  return Loader(riff, log, model).Load(nested);
}

}  // namespace kx::crf
