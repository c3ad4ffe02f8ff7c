#include "fe/wordparsers/arabic/decomposition.h"

namespace kx::arabic {
namespace {

constexpr u32 kMaxGrammars = 254;
constexpr size_t kMaxDecompositions = 10000;
constexpr std::string_view kGroupDelimiters = "[]/";
constexpr char kWholeTagKey = 'F';

size_t AlternativesIn(std::string_view group) {
  return 1 + std::count(group.begin(), group.end(), ',');
}

// Stops counting once there are too many.
size_t CountDecompositions(std::string_view output) {
  size_t count = 1;
  for (const std::string_view group : Tokens(output, kGroupDelimiters)) {
    if (count <= kMaxDecompositions) count *= AlternativesIn(group);
  }
  return count;
}

// The alternatives of the first group change fastest as `number` counts up.
ErrorCode BuildDecomposition(std::string_view output, size_t number, AraPosCandidate& candidate) {
  for (std::string_view group : Tokens(output, kGroupDelimiters)) {
    const size_t alternatives = AlternativesIn(group);
    for (size_t passed = number % alternatives; passed > 0; --passed) TakeField(group, ',');
    number /= alternatives;
    std::string_view item = TakeField(group, ',');
    if (!Contains(item, ':')) continue;
    KX_TRY(candidate.form.Append(TakeField(item, ':')));
    KX_TRY(candidate.tag.AppendAll({candidate.tag.empty() ? "" : "+", item}));
  }
  return kOk;
}

class Decomposer {
 public:
  Decomposer(AraSentence& sentence, const RuleEngine& rules, const PosMap& map)
      : sentence_(sentence),
        log_(sentence.log()),
        rules_(rules),
        map_(map),
        written_(sentence.heap()),
        grammar_(sentence.heap()) {}

  ErrorCode Run() {
    const std::span<AraWordRecord> words = sentence_.words();
    for (size_t i = 0; i < words.size() && has_grammars_; ++i) {
      AraWordRecord& word = words[i];
      if (word.span_end) {
        KX_LOG(log_, kLogDetail, "word %zu not sent to pattern matching since found in dict", i);
        i = *word.span_end;
      } else if (word.IsOrdinary() && !word.prediacritised) {
        KX_LOG(log_, kLogDetail, "word %zu sent to pattern matching", i);
        KX_TRY(PutMarksBack(word));
        if (written_.size() < sentence_.settings().key_limit()) KX_TRY(RunGrammars(word));
        if (!word.candidates.empty()) word.span_end = i;
      }
    }
    return kOk;
  }

 private:
  ErrorCode PutMarksBack(const AraWordRecord& word) {
    const AraDiacriticStore& store = sentence_.store();
    written_.Clear();
    for (size_t at = word.start; at < word.end; ++at) {
      KX_TRY(written_.Append(store.VowelsBefore(at)));
      KX_TRY(written_.AppendChar(store.VariantAt(at).value_or(sentence_.text()[at])));
    }
    return written_.Append(store.VowelsBefore(word.end));
  }

  ErrorCode RunGrammars(AraWordRecord& word) {
    for (u32 number = 1; number <= kMaxGrammars; ++number) {
      KX_TRY(grammar_.AssignAll({"diac_decomp_", tts_kx_QZ_utoa(number)}));
      KX_TRY(rules_.SetLayer(0, written_));
      KX_LOG(log_, kLogDetail, "%s L1: %s", grammar_.CStr(), written_.CStr());
      if (const ErrorCode run = rules_.ExecModule(grammar_); run.failed()) {
        has_grammars_ = number > 1;
        return run.Is(Reason::kOutOfMemory) ? run : kOk;
      }
      std::string_view output;
      KX_TRY(rules_.GetLayer(0, output));
      KX_LOG(log_, kLogDetail, "%s O1: %.*s", grammar_.CStr(), KX_SV(output));
      if (output.size() >= 2 && Contains("[/", output.front()) && Contains("]/", output.back()))
        KX_TRY(AddCandidates(output, word));
    }
    return kOk;
  }

  ErrorCode AddCandidates(std::string_view output, AraWordRecord& word) {
    const size_t count = CountDecompositions(output);
    KX_LOG(log_, kLogDetail, "%zu decomposition(s) found", count);
    if (count > kMaxDecompositions) {
      KX_LOG(
          log_, kLogDetail,
          "More than 10000 decompositions found, invalidated the results of current depes grammar");
      return kOk;
    }
    const size_t before = word.candidates.size();
    for (size_t number = 0; number < count; ++number) {
      AraPosCandidate candidate(sentence_.heap());
      bool valid = true;
      KX_TRY(BuildDecomposition(output, number, candidate));
      KX_TRY(MapTag(candidate.tag, valid));
      if (valid && !candidate.form.empty()) KX_TRY(word.candidates.Add(std::move(candidate)));
    }
    KX_LOG(log_, kLogDetail, "%zu decomposition(s) left after invalidation step",
           word.candidates.size() - before);
    KX_LOG(log_, kLogDetail, "%zu decomposition(s) in total", word.candidates.size());
    return kOk;
  }

  ErrorCode MapTag(mrblstring& tag, bool& valid) const {
    for (const auto& [key, value] : map_) {
      const std::string_view wanted = Slice(key, 1);
      size_t at = tag.view().find(wanted);
      if (at == std::string_view::npos) continue;
      if (key[0] == kWholeTagKey) {
        KX_LOG(log_, kLogDetail, "FULL MAPPING POS %s", value.CStr());
        valid = value != "INVALID";
        return tag.Assign(value);
      }
      for (; !wanted.empty() && at != std::string_view::npos;
           at = tag.view().find(wanted, at + value.size())) {
        KX_TRY(tag.Replace(at, wanted.size(), value));
      }
      KX_LOG(log_, kLogDetail, "PARTIAL MAPPING POS %s", tag.CStr());
    }
    return kOk;
  }

  AraSentence& sentence_;
  const Log& log_;
  const RuleEngine& rules_;
  const PosMap& map_;
  mrblstring written_;
  mrblstring grammar_;
  bool has_grammars_ = true;
};

}  // namespace

ErrorCode ReadPosMap(const Dictionaries& dictionaries, PosMap& map) {
  map.Clear();
  FeSettings settings(dictionaries);
  for (const DctEntry entry : settings["araposmap"].entries()) {
    std::string_view fields = entry.text;
    if (std::count(fields.begin(), fields.end(), '|') < 2) continue;
    const std::string_view key = TakeField(fields, '|');
    mrblstring value(map.heap());
    KX_TRY(value.Assign(TakeField(fields, '|')));
    KX_TRY(map.Insert(key, std::move(value)));
  }
  return settings.status();
}

ErrorCode DecomposeUnknownWords(AraSentence& sentence, const RuleEngine& rules, const PosMap& map) {
  return Decomposer(sentence, rules, map).Run();
}

}  // namespace kx::arabic
