// Chinese words by the heaviest path through a graph of every dictionary word at every character.
// A word weighs the integer base-2 logarithm of its frequency less that of the corpus size.
#include <bit>

#include "common/base/numbers.h"
#include "common/text/utf8.h"
#include "fe/wordparsers/chinese/chinese_parser.h"

namespace kx {
namespace {

constexpr ModuleInfo kGraphModule{"WPARSER_IMPL", "5.0", 0x1a0};
constexpr u32 kCorpusSize = 13285840;
constexpr i32 kUnreached = -2147483647;

constexpr i32 FloorLog2(u32 value) { return value == 0 ? 0 : i32(std::bit_width(value)) - 1; }

struct DagEdge {
  u32 from = 0;
  u32 to = 0;
  i32 weight = 0;
  u32 next = kNone;  // the vertex's edge inserted before this one
  u32 text = kNone;  // offset of a "char" reading in the graph's texts
  static constexpr u32 kNone = std::numeric_limits<u32>::max();
};

struct DagVertex {
  u32 offset = 0;  // of its character in the region's text
  u32 edges = DagEdge::kNone;
  i32 best = kUnreached;
  i32 predecessor = -1;
  u32 text = DagEdge::kNone;
};

class HeaviestPath : public ChineseParser {
 public:
  static constexpr ModuleInfo kModule = kWparserImplModule;
  static constexpr LogScope::Lines kLogLines{"DAG %s: Begin", "DAG %s: End (%x)"};

  explicit HeaviestPath(const ResourceBundle& rsrc) : ChineseParser(rsrc, kModule) {}

  ErrorCode Normalize(const NormalizeRequest& request) {
    KX_TRY(StartRegion(request));
    KX_LOG(log(), kLogDetail, "[DAG]: Entering");
    KX_TRY(Graph(BuildGraph()));
    Search();
    KX_LOG(log(), kLogDetail, "[DAG]: Leaving");
    KX_TRY(WriteWords(request));
    return FinishRegion(request);
  }

 private:
  static ErrorCode Graph(ErrorCode code) {
    return code.Is(Reason::kOutOfMemory) ? kGraphModule.Error(Reason::kOutOfMemory) : code;
  }

  ErrorCode BuildGraph() {
    const std::string_view text = text_;
    vertices_.Clear();
    edges_.Clear();
    texts_.Clear();
    for (size_t at = 0; at < text.size(); at = tts_kx_utf8_GetNextUtf8Offset(text, at))
      KX_TRY(vertices_.Add({.offset = u32(at)}));
    KX_TRY(vertices_.Add({.offset = u32(text.size())}));
    const u32 count = u32(vertices_.size() - 1);
    const u32 limit = max_word_length();
    for (u32 i = 0; i < count; ++i) {
      u32 frequency = 1;
      bool any = false;
      for (u32 k = std::min(limit, count - i); k > 0; --k) {
        const std::string_view candidate =
            Slice(text, vertices_[i].offset, vertices_[i + k].offset - vertices_[i].offset);
        bool found = false;
        KX_TRY(words_.LookUpWord(candidate, "", found, result_));
        if (!found) continue;
        const size_t slash = result_.view().rfind('\\');
        if (slash != std::string_view::npos) {
          const i32 value = tts_kx_cstdlib_atoi(Slice(result_.view(), slash + 1));
          frequency = value < 0 ? 1 : u32(value) + 1;
        }
        KX_TRY(InsertEdge(i, i + k, frequency, DagEdge::kNone));
        any = true;
      }
      if (any) continue;
      const std::string_view character =
          Slice(text, vertices_[i].offset, vertices_[i + 1].offset - vertices_[i].offset);
      KX_TRY(words_.LookUpChar(character, DictionaryWords::CharMode::kReading, 0, kNormalDomain,
                               result_));
      std::string_view reading = result_;
      while (reading.size() > 1 && reading.back() == '\\') reading.remove_suffix(1);
      const u32 offset = u32(texts_.size());
      KX_TRY(texts_.Append(reading));
      KX_TRY(texts_.AppendChar('\0'));
      KX_TRY(InsertEdge(i, i + 1, 1, offset));
    }
    return kOk;
  }

  ErrorCode InsertEdge(u32 from, u32 to, u32 frequency, u32 text) {
    const i32 weight = FloorLog2(frequency) - FloorLog2(kCorpusSize);
    KX_TRY(edges_.Add({from, to, weight, vertices_[from].edges, text}));
    vertices_[from].edges = u32(edges_.size() - 1);
    KX_LOG(log(), kLogDetail,
           "[DAG]: insert edge (vertex, Chinese Character Positions and weight): %d %d %d %d",
           int(from), int(from), int(to), int(weight));
    return kOk;
  }

  // Vertices lie in text order, so one pass relaxes every edge after all edges into its start.
  void Search() {
    KX_LOG(log(), kLogDetail, "[DAG]: searching the heaviest edge from all possible paths");
    vertices_[0].best = 0;
    KX_LOG(log(), kLogDetail,
           "[DAG]: All possible path, <vertex_from: vertex_to>: weight, accumulated weight");
    for (u32 u = 0; u + 1 < vertices_.size(); ++u) {
      if (vertices_[u].best == kUnreached) continue;
      for (u32 e = vertices_[u].edges; e != DagEdge::kNone; e = edges_[e].next) {
        const DagEdge& edge = edges_[e];
        const i32 sum = vertices_[u].best + edge.weight;
        KX_LOG(log(), kLogDetail, "<%d: %d>: %d, %d", int(u), int(edge.to), int(edge.weight),
               int(sum));
        DagVertex& to = vertices_[edge.to];
        if (sum <= to.best) continue;
        to.best = sum;
        to.predecessor = i32(u);
        to.text = edge.text;
      }
    }
  }

  ErrorCode WriteWords(const NormalizeRequest& request) {
    path_.Clear();
    for (i32 v = i32(vertices_.size() - 1); v > 0; v = vertices_[v].predecessor) {
      if (vertices_[v].predecessor < 0) break;
      KX_TRY(Graph(path_.Add(u32(v))));
    }
    u32 from = 0;
    for (size_t step = path_.size(); step > 0; --step) {
      const DagVertex& to = vertices_[path_[step - 1]];
      const u32 start = vertices_[from].offset;
      const std::string_view orthography = Slice(text_.view(), start, to.offset - start);
      const std::string_view transcription =
          to.text == DagEdge::kNone ? orthography : UpToNul(Slice(texts_.view(), to.text));
      KX_TRY(WriteWord(request, start, orthography, transcription, true));
      KX_TRY(AddAlignment(request, start, false));
      from = path_[step - 1];
    }
    return kOk;
  }

  Vector<DagVertex> vertices_{heap()};
  Vector<DagEdge> edges_{heap()};
  mrblstring texts_{heap()};
  mrblstring result_{heap()};
  Vector<u32> path_{heap()};
};

constexpr IWparserImpl IWparserImplDag = MakeWparserImplInterface<HeaviestPath>();

}  // namespace

ErrorCode tts_kx_wparserDag_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<HeaviestPath>(IWparserImplDag, version, table);
}

}  // namespace kx
