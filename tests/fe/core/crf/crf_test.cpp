/*
 * Checks a CRF labeller by loading small models into one object and comparing the joined labels it
 * gives for a few input lines. Files are stored in the test install, opened as RIFF, read by Init
 * and then used by Process. Random models are held against a search of the allowed labellings, and
 * the text, binary, dense and sparse forms against each other. Further tests write chunks by hand
 * to pin down repeated, malformed and missing data, or refuse memory and damage bytes.
 */
#include "fe/core/crf/crf.h"

#include <cmath>
#include <map>
#include <random>

#include "datakit/classifiers/crf_writer.h"
#include "tests/support/test_install.h"

namespace kx {
namespace {

using namespace datakit;
using Lines = std::vector<std::string_view>;
using Chunks = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct CrfTest : testing::Test {
  ErrorCode Load(const Bytes& file) {
    install.AddData("model", file);
    mrblriff_reader riff(install.rsrc());
    KX_TRY(riff.ObjOpen(RiffSource::kBroker, "model", CrfModel::kForm, CrfModel::kVersion));
    return model.Init(riff);
  }

  ErrorCode LoadText(const Chunks& chunks) {
    RiffWriter riff("CRPH");
    for (const auto& [id, lines] : chunks) {
      riff.BeginChunk(id);
      for (const std::string& line : lines) riff.StringZ(line);
      riff.EndChunk();
    }
    return Load(riff.Finish());
  }

  std::string Label(const Lines& lines) {
    Vector<mrblstring> labels(install.heap);
    EXPECT_OK(model.Process(lines, labels));
    std::string joined;
    for (const mrblstring& label : labels) joined += label;
    return joined;
  }

  // "runs" gets V from its own weight of 2.0, an unknown word after V gets V from the bigram
  // weight of 0.5, and "stop" is forced to N. So the lines runs, ux, stop give V V N.
  static Crf SmallModel() {
    Crf crf{.labels = {"N", "V"}, .patterns = {"u:%x[0,0]", "b"}};
    crf.AddUnigram("u:runs", "V", 2.0);
    crf.AddBigram("b", "V", "V", 0.5);
    crf.forcing_rules = {"0_0(stop)-->N"};
    crf.parameters = {{"type", "pos"}};
    return crf;
  }

  test::TestInstall install;
  CrfModel model{install.rsrc()};
};

// RandomModel gives weights to the first three words only, so "b" is a word the model does not
// know.
constexpr std::string_view kWords[] = {"a", "ab", "é", "b"};

Crf RandomModel(std::mt19937& random, bool markov) {
  Crf crf{
      .labels = {"X", "Y", "XY"}, .patterns = {"u:%x[0,0]", "*:%x[-1,0]", "b"}, .markov = markov};
  std::uniform_real_distribution<double> weight(-0.5, 0.5);
  const auto sometimes_zero = [&] { return random() % 4 == 0 ? 0 : weight(random); };
  for (const std::string& label : crf.labels) {
    for (const std::string& previous : crf.labels)
      crf.AddBigram("b", previous, label, weight(random));
    for (const std::string_view word : std::span(kWords).first(3)) {
      crf.AddUnigram("u:" + std::string(word), label, weight(random));
      crf.AddUnigram("*:" + std::string(word), label, sometimes_zero());
      for (const std::string& previous : crf.labels) {
        crf.AddBigram("*:" + std::string(word), previous, label, sometimes_zero());
      }
    }
  }
  return crf;
}

// The score of every labelling in floating point; for a Markov model, its log probability.
class BruteForce {
 public:
  BruteForce(const Crf& crf, const Lines& words) : crf_(crf), words_(words) {
    // The stored value is the weight times 65536, so the reference starts from the same rounded
    // weights as the file.
    for (const Crf::Weight& w : crf.weights) {
      weights_[w.observation + " " + w.previous + " " + w.label] = w.value / 65536.0;
    }
    Extend(0, "", "", 0);
  }

  std::map<std::string, double> scores;
  double best = -1e9;

 private:
  // Keys are observation, previous label and label, separated by spaces; a unigram has no previous
  // label, hence the two spaces. A missing key reads as 0, because operator[] inserts it.
  double Arc(size_t at, const std::string& previous, const std::string& label) {
    double sum = weights_["u:" + std::string(words_[at]) + "  " + label];
    if (at == 0) return sum;
    const std::string before = "*:" + std::string(words_[at - 1]);
    return sum + weights_[before + "  " + label] + weights_[before + " " + previous + " " + label] +
           weights_["b " + previous + " " + label];
  }

  void Extend(size_t at, const std::string& previous, const std::string& path, double score) {
    if (at == words_.size()) {
      best = std::max(best, scores[path] = score);
      return;
    }
    std::vector<double> arcs;
    // The total takes in all labels, even those the forcing rule drops below, so forcing a label
    // does not raise its probability in a Markov model.
    double total = 0;
    for (const std::string& label : crf_.labels)
      total += std::exp(arcs.emplace_back(Arc(at, previous, label)));
    for (size_t i = 0; i < arcs.size(); ++i) {
      const std::string& label = crf_.labels[i];
      // The other rule names a label that the model lacks and has no effect, so "a" keeps all
      // three labels.
      if (!crf_.forcing_rules.empty() && words_[at] == "ab" && label != "XY") continue;
      Extend(at + 1, label, path + label + " ",
             score + arcs[i] - (crf_.markov ? std::log(total) : 0));
    }
  }

  const Crf& crf_;
  const Lines& words_;
  std::map<std::string, double> weights_;
};

TEST_F(CrfTest, FindsTheBestLabellingInEveryFormOfAModel) {
  std::mt19937 random(2);
  for (int round = 0; round < 60; ++round) {
    Crf crf = RandomModel(random, round % 2 == 1);
    if (round % 4 >= 2) crf.forcing_rules = {"0_0(a)-->unknown", "0_0(ab)-->XY"};
    Lines words(1 + random() % 5);
    for (std::string_view& word : words) word = kWords[random() % 4];

    ASSERT_OK(Load(WriteCrf(crf)));
    const std::string labels = Label(words);
    const BruteForce reference(crf, words);
    ASSERT_TRUE(reference.scores.contains(labels)) << round << ": " << labels;
    // Comparing scores lets another labelling of equal score pass. Log probabilities may be off by
    // 0.01, plain sums hardly at all.
    EXPECT_NEAR(reference.scores.at(labels), reference.best, crf.markov ? 0.01 : 1e-9) << round;

    for (int form = 0; form < 4; ++form) {
      // Bit 0 chooses binary and bit 1 sparse, so forms 0 to 3 cover each pairing, and all must
      // repeat the first labels.
      crf.binary = form & 1;
      crf.sparse = form & 2;
      ASSERT_OK(Load(WriteCrf(crf, {.scrambled = round % 3 == 0})));
      EXPECT_EQ(Label(words), labels) << round << " " << form;
    }
  }
}

TEST_F(CrfTest, FindsEachOfManyKeysInBothForms) {
  std::mt19937 random(3);
  std::map<std::string, std::string> label_of;
  Crf crf{.labels = {"none", "A", "B"}, .autouni = true};
  while (label_of.size() < 400) {
    std::string key(1 + random() % 5, ' ');
    for (char& ch : key) ch = "ab!\x80\xff"[random() % 5];
    const std::string label = crf.labels[1 + random() % 2];
    if (label_of.emplace(key, label).second) crf.AddUnigram("u" + key, label, 1);
  }
  for (const bool binary : {false, true}) {
    crf.binary = binary;
    ASSERT_OK(Load(WriteCrf(crf)));
    // No key contains "c", so the longer word is unknown and gets the first label, "none". A
    // lookup satisfied with a prefix would return the key's label instead.
    for (const auto& [key, label] : label_of) ASSERT_EQ(Label({key, key + "c"}), label + " none ");
  }
}

TEST_F(CrfTest, ReadsTheTextFormByItsLines) {
  // The repeated A adds no label, so A is 0 and B is 1. Weights are numbered along the
  // observations: "ua" has 0 and 1, "*b" has 2 and 3 for single labels and 4 to 7 for pairs, the
  // long key has 8 and 9. A pair counts as previous times 2 plus label, so B before A is 4 + 2 =
  // 6.
  const std::string long_key = "u" + std::string(150, 'x');
  Chunks chunks{{"PARA", {"key", "value", "odd"}},
                {"MODE", {"#mdl#7"}},
                {"XTRA", {"ignored"}},
                {"RDER", {"#rdr#0/1/0"}},
                {"QRKL", {"#qrk#2", "1:A,", "1:B,", "1:A,", "oops"}},
                {"QRKO", {"2:ua,", "2:*b,", "151:" + long_key}},
                {"OBSW", {"1=0", "1=9", "1=-9", "3=1", "6=50", "9=1", "1:2"}}};
  ASSERT_OK(LoadText(chunks));
  EXPECT_TRUE(install.log.HasLine("cannot read from chars"));
  EXPECT_TRUE(install.log.HasLine("Bad format of OBSW chunk"));
  ASSERT_EQ(model.parameters().size(), 2);
  EXPECT_EQ(model.parameters()[0].value, "value");
  EXPECT_EQ(model.parameters()[1].key, "odd");
  EXPECT_EQ(Label({"*b", "*b"}), "B A ") << "weight 6 is that of B before A";
  EXPECT_EQ(Label({long_key, " \t", "other", {}, "ua"}), "B A A ");
  EXPECT_TRUE(install.log.HasLine("invalid feature: other"));
  // Weight 1, "ua" with B, is given as 0, 9 and -9. The dense store ends with -9, so A wins with
  // 0; the sparse one keeps 9, so B wins.
  EXPECT_EQ(Label({"ua"}), "A ") << "the dense store keeps the last weight";

  chunks.insert(chunks.begin(), {"SPRS", {}});
  ASSERT_OK(LoadText(chunks));
  EXPECT_EQ(Label({"ua"}), "B ") << "the sparse store keeps the first that is not 0";

  Vector<mrblstring> labels(install.heap);
  EXPECT_EQ(model.Process(Lines{"", "ua"}, labels), 0x9a202007);
  EXPECT_EQ(model.Process(Lines{}, labels), 0x9a202007);
}

TEST_F(CrfTest, RefusesModelsThatCannotLabel) {
  const Chunks::value_type labels{"QRKL", {"1:A"}};
  const Chunks::value_type observations{"QRKO", {"1:u"}};
  EXPECT_EQ(LoadText({labels, observations}), 0x9a202012);
  EXPECT_EQ(LoadText({labels, {"OBSW", {}}}), 0x9a202012);
  EXPECT_TRUE(install.log.HasLine("cannot synchronize an empty model"));
  EXPECT_EQ(LoadText({{"MODE", {"#mdl#"}}, labels, observations, {"OBSW", {}}}), 0x9a202012);
  EXPECT_TRUE(install.log.HasLine("mode chunk format error"));
  // One label and one "u" observation make a single weight, number 0, so weight 1 is out of range.
  EXPECT_EQ(LoadText({labels, observations, {"OBSW", {"1=1"}}}), 0x9a202004);
  EXPECT_FALSE(model.is_loaded());

  Crf crf = SmallModel();
  crf.patterns.push_back(std::string(97, 'u'));
  EXPECT_EQ(Load(WriteCrf(crf)), 0x8a202009);
}

TEST_F(CrfTest, DiscardsTheWeightsWhenTheLabelsChange) {
  RiffWriter riff("CRPH");
  riff.Chunk("FAST", [&] { riff.U32(0); });
  riff.Chunk("KEYO", [&] { riff.StringZ("u"); });
  riff.Chunk("KEYL", [&] { riff.StringZ("A"); });
  riff.Chunk("OBSW", [&] { riff.U32(0).U32(9); });
  // With two labels, weight 1 belongs to B. B can win with its 1 only if the 9 stored for A above
  // has been dropped.
  riff.Chunk("KEYL", [&] { riff.StringZ("A").StringZ("B"); });
  riff.Chunk("OBSW", [&] { riff.U32(1).U32(1); });
  ASSERT_OK(Load(riff.Finish()));
  EXPECT_TRUE(install.log.HasLine("labels count changed, discarding the model"));
  EXPECT_EQ(Label({"u"}), "B ");
}

TEST_F(CrfTest, ReadsModelsNestedInAnotherFile) {
  Crf first = SmallModel();
  Crf second{.labels = {"only"}, .binary = true};
  second.AddUnigram("ux", "only", 1);
  first.binary = false;
  RiffWriter writer("HMGR");
  for (const Crf* crf : {&first, &second})
    writer.Chunk("CRPH", [&] { WriteCrfChunks(writer, *crf); });
  const Bytes file = writer.Finish();

  mrblriff_reader riff(install.rsrc());
  ASSERT_OK(riff.ObjOpenEx("homographs", file, FourCC("HMGR"), CrfModel::kVersion));
  std::string labels;
  ASSERT_OK(riff.ForEachChunk([&](const RiffChunk&) {
    // Both models go through the same object. "stop" must give "only" the second time, not the N
    // forced by the first model.
    KX_TRY(model.Init(riff, CrfModel::Placement::kNested));
    labels += Label({"runs", "ux", "stop"});
    return kOk;
  }));
  EXPECT_EQ(labels, "V V N only only only ");
}

TEST_F(CrfTest, SurvivesRefusedMemoryAndDamagedBytes) {
  for (const bool binary : {false, true}) {
    Crf crf = SmallModel();
    crf.binary = binary;
    Bytes file = WriteCrf(crf, {.version = ""});
    Vector<mrblstring> labels(install.heap);
    const auto load_and_label = [&] {
      mrblriff_reader riff(install.rsrc());
      KX_TRY(riff.ObjOpenEx("model", file, CrfModel::kForm, kRiffUnversioned));
      KX_TRY(model.Init(riff));
      return model.Process(Lines{"runs", "stop"}, labels);
    };
    install.heap.FailEachAllocation([&] {
      const ErrorCode result = load_and_label();
      EXPECT_TRUE(result.failed() || (labels[0] == "V " && labels[1] == "N "));
      return result;
    });
    for (u8& byte : file) {
      for (const u8 flip : {0x01, 0x80, 0xff}) {
        // The second XOR restores the byte, so one byte is damaged at a time. Some damage still
        // loads, and then only the number of labels is certain.
        byte ^= flip;
        EXPECT_TRUE(load_and_label().failed() || labels.size() == 2);
        byte ^= flip;
      }
    }
    model.Deinit();
  }
}

}  // namespace
}  // namespace kx
