// Finds the token rule file, reads its blocks and links them to each other.
#include "fe/normalise/tokentn/rule_data.h"

#include "fe/support/data_names.h"

namespace kx::tokentn {
namespace {

constexpr u32 TOKENTN_RIFFID = FourCC("TOKN");
constexpr u32 kNewestVersion = RiffVersion(5, 2, 4);

constexpr u32 kLayoutChunk = FourCC("CFIG");
constexpr u32 kFileChunk = FourCC("FILE");
constexpr u32 kHeadChunk = FourCC("HEAD");
constexpr u32 kRemapChunk = FourCC("REMP");
constexpr u32 kRuleChunk = FourCC("TDAT");
constexpr u32 kDomainChunk = FourCC("DDAT");

template <class T>
bool IsOneOf(T value, std::initializer_list<T> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

ErrorCode ReadLayout(ByteReader in, Layout& layout) {
  const u16 count = in.U16();
  // A flag that the count does not cover is not read and stays false: a count of 1 sets only wide
  // offsets.
  layout.wide_offsets = count >= 1 && in.U16() == 1;
  layout.compact_domains = count >= 2 && in.U16() == 1;
  return in.ok() ? kOk : kFailure;
}

}  // namespace

// Goes forward through the file's chunks.
class FEData::ChunkCursor {
 public:
  explicit ChunkCursor(std::span<const Chunk> chunks) : rest_(chunks) {}

  // Chunks passed on the way are used up, so the order of the calls must be that of the file:
  // after HEAD, TDAT, DDAT, a search for DDAT leaves no TDAT to find. `data` is changed for passed
  // chunks too and means something only with kOk.
  ErrorCode Find(u32 id, ByteReader& data) {
    while (!rest_.empty()) {
      const Chunk& chunk = rest_.front();
      rest_ = rest_.subspan(1);
      data = chunk.data.reader();
      if (chunk.id == id) return kOk;
    }
    return mrblriff_reader::kNoMoreChunks;
  }

  ErrorCode FindNumber(u32 id, u16& number) {
    ByteReader in;
    KX_TRY(Find(id, in));
    number = in.U16();
    return in.ok() ? kOk : kFailure;
  }

 private:
  std::span<const Chunk> rest_;
};

ErrorCode FEData::Load(std::string_view language, RegexInstance& regex) {
  mrblriff_reader riff(rsrc_);
  KX_TRY(OpenFile(language, riff));
  KX_TRY(log_.Report(ReadBlocks(riff, regex), Event::kLoadFailed));
  KX_TRY(riff.ObjClose());
  // Linking waits until all blocks are in, because a priority list or a remap may refer to a block
  // that comes later in the file.
  return Link();
}

void FEData::Unload() {
  for (const TnDataBlock& block : blocks_) {
    const std::string_view name = block.rule_set ? block.rule_set->name : "";
    KX_LOG(log_, kLogDetail, "removing block %.*s ...", KX_SV(name));
  }
  normal_name_.reset();
  blocks_.Reset();
  // Goes last, as the names in the blocks point into the data of these chunks.
  chunks_.Reset();
}

ErrorCode FEData::OpenFile(std::string_view language, mrblriff_reader& riff) const {
  const DataNames names(*rsrc_.paramc);
  mrblstring name(rsrc_.heap);
  const auto open = [&](RiffSource source, DataNames::Pieces own_name) {
    KX_TRY(names.Build(name, own_name, {DataPrefix::kByConfiguration}));
    KX_TRY(riff.ObjOpen(source, name, TOKENTN_RIFFID, kNewestVersion));
    return riff.RequireWholeForm();
  };
  // A damaged file does not give way to the next name.
  const auto settled = [](ErrorCode code) {
    // Any other failure lets OpenFile go on to the next name.
    return code.ok() || code.Is(Reason::kOutOfMemory) || code.Is(Reason::kBadData);
  };

  // The name with the configuration is tried first, then the one with the language alone. `name`
  // is built anew each time, so the final report shows the last one tried.
  if (!names.configuration().empty()) {
    const ErrorCode code =
        open(RiffSource::kBrokerQuietly, {"tokentn/", language, "/", names.configuration()});
    if (settled(code)) return code;
  }
  const ErrorCode code = open(RiffSource::kBroker, {"tokentn/", language});
  if (settled(code)) return code;
  return log_.Fail(Event::kNoDataFile, Reason::kOpenFailed, {"Missing broker header file", name});
}

ErrorCode FEData::ReadBlocks(mrblriff_reader& riff, RegexInstance& regex) {
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) {
    if (!IsOneOf(chunk.id,
                 {kLayoutChunk, kFileChunk, kHeadChunk, kRemapChunk, kRuleChunk, kDomainChunk})) {
      // Chunks of other kinds are passed over without an error.
      return kOk;
    }
    // The entry is added empty and filled in place, so the data lands directly in the list that
    // will own it.
    KX_TRY(chunks_.Add({chunk.id, {}}));
    return riff.DetachChunkData(chunks_.back().data);
  }));

  Layout layout;
  // A cursor of its own lets the layout chunk stand anywhere without using up chunks that the
  // blocks need. If there is none, both variants stay off.
  if (ByteReader in; ChunkCursor(chunks_).Find(kLayoutChunk, in).ok())
    KX_TRY(ReadLayout(in, layout));
  // One cursor serves all blocks, so each goes on where the one before it stopped.
  ChunkCursor chunks(chunks_);
  u16 count = 0;
  KX_TRY(chunks.FindNumber(kFileChunk, count));
  for (int i = 0; i < count; ++i) {
    KX_TRY(log_.Report(ReadBlock(chunks, layout, regex), Event::kBadBlock));
    KX_LOG(log_, kLogDetail, "loaded data block %d", i);
  }
  // No text points into these.
  chunks_.RemoveIf([](const Chunk& chunk) {
    // The chunks that stay may move to lower places here, so the text that blocks point at must
    // not lie inside the Chunk objects themselves.
    return IsOneOf(chunk.id, {kLayoutChunk, kFileChunk, kHeadChunk});
  });
  return kOk;
}

ErrorCode FEData::ReadBlock(ChunkCursor& chunks, Layout layout, RegexInstance& regex) {
  using enum BlockKind;
  u16 number = 0;
  KX_TRY(chunks.FindNumber(kHeadChunk, number));
  // The number is not checked: an unknown one, such as 9, fits none of the lists below and gives
  // an empty block. That block still takes a place, which keeps the numbers of later blocks right.
  const BlockKind kind{number};

  TnDataBlock block(rsrc_.heap);
  ByteReader in;
  if (IsOneOf(kind, {kRemapsAndRules, kRemapsAndDomains, kAll})) {
    KX_TRY(chunks.Find(kRemapChunk, in));
    KX_TRY(ReadRemaps(in, block.remaps));
  }
  if (IsOneOf(kind, {kRules, kRulesAndDomains, kRemapsAndRules, kAll})) {
    KX_TRY(chunks.Find(kRuleChunk, in));
    KX_TRY(ReadRuleSet(in, layout, regex, block.rule_set.emplace(rsrc_.heap)));
  }
  if (IsOneOf(kind, {kDomains, kRulesAndDomains, kRemapsAndDomains, kAll})) {
    KX_TRY(chunks.Find(kDomainChunk, in));
    KX_TRY(ReadDomainDefinitions(in, layout, block.definitions.emplace(rsrc_.heap)));
  }
  // Added only when all its parts were read, so a failure leaves no half-filled block in the list.
  return blocks_.Add(std::move(block));
}

ErrorCode FEData::Link() {
  for (u16 block = 0; block < blocks_.size(); ++block) {
    std::optional<DomainDefinitions>& definitions = blocks_[block].definitions;
    if (!definitions) continue;
    KX_TRY(NoteNormalDomain(*definitions));
    KX_TRY(LinkPriorityLists(*definitions));
    LinkRemaps(block);
    WarnOfUnusedPairs(*definitions);
  }
  // A file must name a normal domain somewhere; without one, loading fails.
  return normal_name_ ? kOk : log_.Fail(Event::kNoNormalDomain, Reason::kFailure);
}

ErrorCode FEData::NoteNormalDomain(const DomainDefinitions& definitions) {
  for (const TnDomainEntry& domain : definitions.domains) {
    if (!domain.is_normal) continue;
    // Several domains may be marked normal, even in different blocks, as long as they share a
    // name.
    if (normal_name_ && *normal_name_ != domain.name) {
      return log_.Fail(Event::kTwoNormalDomains, Reason::kFailure,
                       {"first assigned", *normal_name_, "clashes with", domain.name});
    }
    normal_name_ = domain.name;
  }
  return kOk;
}

ErrorCode FEData::LinkPriorityLists(DomainDefinitions& definitions) const {
  if (std::ranges::none_of(definitions.domains, &TnDomainEntry::has_list)) return kOk;
  for (Vector<TnTokenRef>& list : definitions.lists) {
    for (TnTokenRef& ref : list) {
      // A set name index beyond the table gives null, which matches no block and so ends in the
      // same error as an unknown name.
      const std::string_view* name = definitions.set_names.GetElemAt(ref.set_name);
      const auto found = std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& block) {
        return name != nullptr && block.rule_set && block.rule_set->name == *name;
      });
      if (found == blocks_.end()) return log_.Fail(Event::kUnknownRuleSet, Reason::kFailure);
      // The first block whose rule set has the name is taken, and it need not be the block that
      // holds the list.
      ref.block = u16(found - blocks_.begin());
    }
  }
  return kOk;
}

void FEData::LinkRemaps(u16 block) {
  for (const TnDomainEntry& domain : blocks_[block].definitions->domains) {
    for (TnDataBlock& other : blocks_) {
      for (TnRemapEntry& remap : other.remaps) {
        // Only the block is replaced; the index stays as the file gave it. Link goes through the
        // blocks upwards, so if two have a domain of this name, the later one stands.
        if (remap.target == domain.name) remap.domain.block = block;
      }
    }
  }
}

void FEData::WarnOfUnusedPairs(const DomainDefinitions& definitions) const {
  for (const TnDomainEntry& domain : definitions.domains) {
    // Only a warning: loading goes on.
    if (domain.has_pairs && (!domain.has_list || definitions.lists.empty()))
      log_.OutPublic(Event::kPairsWithoutList);
  }
}

const TnRemapEntry* FEData::FindRemap(std::string_view tag) const {
  for (const TnDataBlock& block : blocks_) {
    for (const TnRemapEntry& remap : block.remaps) {
      // If a tag occurs twice, the first in block order wins. The pointer leads into the block's
      // own list.
      if (remap.tag == tag) return &remap;
    }
  }
  return nullptr;
}

ErrorCode FEData::GetDefinitions(u16 block, const DomainDefinitions*& definitions) const {
  if (block >= blocks_.size()) {
    return log_.Fail(Event::kNoSuchBlock, Reason::kIncompatibleData,
                     {"domain", block, "max", blocks_.size()});
  }
  // A block without definitions is no error here, but gives null, which callers must expect.
  definitions = blocks_[block].definitions ? &*blocks_[block].definitions : nullptr;
  return kOk;
}

ErrorCode FEData::GetDomain(DomainId id, Domain& domain) const {
  const DomainDefinitions* definitions = nullptr;
  KX_TRY(GetDefinitions(id.block, definitions));
  const size_t count = definitions != nullptr ? definitions->domains.size() : 0;
  // Covers null definitions as well: the count is then 0, so no index gets past and the pointer is
  // not followed below.
  if (id.index >= count) {
    return log_.Fail(Event::kNoSuchDomain, Reason::kIncompatibleData,
                     {"domain", id.index, "max", count});
  }
  domain = {id, definitions, &definitions->domains[id.index], {}};
  // Without lists the domain has no rules, and Matcher::ApplyDomain tries none.
  if (definitions->lists.empty()) return kOk;

  // ReadDomain sets this only for a domain with has_list; for others the initial value is used and
  // checked the same way.
  const u16 list = domain.entry->list;
  if (list >= definitions->lists.size()) {
    return log_.Fail(Event::kNoSuchList, Reason::kIncompatibleData,
                     {"priorityListIndex", list, "max", definitions->lists.size()});
  }
  domain.rules = definitions->lists[list];
  return kOk;
}

ErrorCode FEData::GetRule(TnTokenRef ref, Rule& rule) const {
  const TnDataBlock* block = blocks_.GetElemAt(ref.block);
  if (block == nullptr || !block->rule_set) return kBeyondTable;
  // The rule index is not checked at loading, so it is tested here. `rule` is filled in even when
  // the entry is null, and may be used only after kOk.
  rule = {ref, &*block->rule_set, block->rule_set->rules.GetElemAt(ref.rule)};
  return rule.entry != nullptr ? kOk : kBeyondTable;
}

}  // namespace kx::tokentn
