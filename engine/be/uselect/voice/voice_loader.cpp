// Turns the chunks of a "USEL" file into a UselVoice. Small chunks are copied; large ones stay
// mapped, and the voice points into them.
#include "be/uselect/voice/rule_reader.h"
#include "be/uselect/voice/usel_voice.h"

namespace kx::uselect {
namespace {

constexpr size_t kMaxInfoLength = 255;
constexpr size_t kMaxStatisticLength = 63;
constexpr u32 kDefaultKeyMismatchPenalty = 400'000;

// Two kinds have fixed slots; the others are counted, around the second of those.
u8 TakeTransSlot(TransKind kind, u8& counter) {
  // If the adjacent feature comes first it gets 0 and moves the counter to 1. Two ordinary kinds
  // then get 1 and 3, because 2 is stepped over, and a cepstrum feature gets 2 whether it comes
  // before or after them.
  if (kind != TransKind::kAdjacent && kind != TransKind::kCepstrum) {
    if (counter == UselVoice::kCepstrumSlot) ++counter;
    return counter++;
  }
  const u8 slot =
      kind == TransKind::kAdjacent ? UselVoice::kAdjacentSlot : UselVoice::kCepstrumSlot;
  if (slot == counter) ++counter;
  return slot;
}

ContextDistanceTable* ContextTableNamed(u32 id, PhonemeContextTables& tables) {
  // The place of an id in its row is used directly as the Neighbour, so each row must keep the
  // order of that enum. "R LL" is at place 2, which is kSecondPrevious.
  constexpr EnumArray<Half, std::array<u32, kNeighbours>, 2> kIds{
      {{{FourCC("L L "), FourCC("L R "), FourCC("L LL"), FourCC("L RR")},
        {FourCC("R L "), FourCC("R R "), FourCC("R LL"), FourCC("R RR")}}}};
  for (Half half : kHalves) {
    const auto found = std::find(kIds[half].begin(), kIds[half].end(), id);
    if (found != kIds[half].end()) return &tables[half][Neighbour(found - kIds[half].begin())];
  }
  return nullptr;
}

// Fills one voice from one file, in a single pass over the chunks. Several chunks lean on earlier
// ones: VCAT must precede DCAR and the pitch bounds, VBOP must precede CDBK, and CTUN must precede
// the chunks with data for each unit. A chunk that comes too early is refused as bad data rather
// than put off. On failure the voice is left partly filled and is of no use to the caller.
class VoiceLoader {
 public:
  // The heap and the file reader come from the owner, because the voice and the data it points
  // into outlast the request. Only the parameters and the log are the requester's.
  VoiceLoader(const ResourceBundle& owner, const ResourceBundle& requester, UselVoice& voice)
      : heap_(owner.heap),
        params_(*requester.paramc),
        voice_(voice),
        riff_(owner),
        chunks_(riff_, Log(requester, kUselectModule)),
        rules_(chunks_, voice, heap_) {}

  ErrorCode Load(std::string_view broker_id) {
    KX_TRY(riff_.ObjOpen(RiffSource::kBroker, broker_id, UselVoice::kForm, UselVoice::kVersion));
    ErrorCode result = ReadAll(broker_id);
    // Relabelled before the report, so that the log and the caller both see the error as this
    // module's own.
    if (IsContainerOutOfMemory(result)) result = kUselectModule.Relabel(result);
    KX_TRY(log().Report(result, Event::kVoiceNotRead,
                        {"file", broker_id, "chunk", chunks_.path(), "qzerror", result}));
    return riff_.ObjClose();
  }

 private:
  const Log& log() const { return chunks_.log(); }
  UnitDatabase& units() { return voice_.units; }

  ErrorCode ReadAll(std::string_view broker_id) {
    KX_TRY(voice_.broker_id.Assign(broker_id));
    // The empty table has to be there before any chunk is read: stored table numbers are one
    // higher than those in the file, and an FTBA chunk writes to the last table without asking
    // whether there is one.
    KX_TRY(voice_.fuzzy_tables.Emplace(heap_));
    KX_TRY(chunks_.ForEach([&](u32 id) { return ReadChunk(id); }));
    // Waits for the end of the walk, since the chunks that feed the rules may come anywhere in the
    // file.
    KX_TRY(rules_.BuildMatrixRules());
    voice_.SwitchOnUnitSelectionLayers();
    // Parts of one structure come from separate chunks, so they can be checked against each other
    // only now. Whether the voice has the tables its features call for is not asked here; that is
    // left to IsComplete, which an add-on need not pass.
    const bool sound =
        units().IsSound() && voice_.pitch_model.IsSound() && voice_.duration_model.IsSound();
    return sound ? kOk : kBadVoiceData;
  }

  ErrorCode ReadChunk(u32 id) {
    switch (id) {
      case FourCC("VCAT"):
        return chunks_.ForEachInPlace([&](u32 sub, ByteReader& in) { return ReadClass(sub, in); });
      case FourCC("PREF"):
        return ReadFeatures(kPreselKinds, &VoiceLoader::ReadPreselFeature);
      case FourCC("TRAF"):
        // A further TRAF chunk numbers its slots from the start again instead of going on from the
        // last one.
        trans_counter_ = 0;
        return ReadFeatures(kTransSlots, &VoiceLoader::ReadTransFeature);
      case FourCC("FUZZ"):
        return ReadFuzzyTables();
      case FourCC("CTXR"):
        return rules_.ReadMatrices();
      case FourCC("GCTR"):
        return rules_.ReadGenericRule();
      case FourCC("PCAR"):
        return ReadTrees(voice_.pitch_model);
      case FourCC("DCAR"):
        // Duration trees are picked by symbol index, so they mean nothing without an alphabet.
        return voice_.alphabet.empty() ? kBadVoiceData : ReadTrees(voice_.duration_model);
      case FourCC("STDI"):
        return ReadThresholds(voice_.thresholds.by_mark);
      case FourCC("STSS"):
        return ReadThresholds(voice_.thresholds.by_accent);
      case FourCC("CCOS"):
        return ReadContextTables();
      case FourCC("TRI "):
        return ReadTriphoneCache();
      default:
        return ReadFlatChunk(id);
    }
  }

  ErrorCode ReadFlatChunk(u32 id) {
    switch (id) {
      case FourCC("VINF"):
        return InPlace(&VoiceLoader::ReadInformation);
      case FourCC("STAT"):
        return InPlace(&VoiceLoader::ReadStatistics);
      case FourCC("VBOP"):
        return InPlace(&VoiceLoader::ReadSettings);
      case FourCC("GENF"):
        return InPlace(&VoiceLoader::ReadGenericFeatures);
      case FourCC("PHIS"):
        return InPlace(&VoiceLoader::ReadPitchJoinCosts);
      case FourCC("CTUN"):
        return InPlace(&VoiceLoader::ReadUnitCount);
      case FourCC("TPMX"):
        return ReadPitchBounds(voice_.upper_pitch_bounds);
      case FourCC("TPMN"):
        return ReadPitchBounds(voice_.lower_pitch_bounds);
      case FourCC("CDBK"):
        return ReadCodebooks();
      case FourCC("CNT0"):
        return Detach(units().range_sizes);
      case FourCC("TAB0"):
        return Detach(units().range_starts);
      case FourCC("XTNU"):
        KX_TRY(Detach());
        // The extensions are read against the unit count, so CTUN must have come first.
        return units().unit_count == 0 ? kBadVoiceData
                                       : units().ReadExtensions(ByteReader(chunks_.kept()));
      case FourCC("SYMB"):
        return ReadRecords(units().features);
      case FourCC("SYLC"):
        return ReadRecords(units().syllables);
      case FourCC("UNIT"):
        return ReadRecords(units().recordings);
      case FourCC("PREU"):
        KX_TRY(Detach(units().predecessors));
        // One u32 for each unit, exactly: 1000 units need 4000 bytes.
        return chunks_.kept().size() == units().unit_count * sizeof(u32) ? kOk : kBadVoiceData;
      default:
        return chunks_.SkipUnknown();
    }
  }

  using Read = ErrorCode (VoiceLoader::*)(ByteReader& in);

  // Lends the chunk's bytes to a member for one call. What must last is copied out of them; chunks
  // that the voice points into go through Detach instead.
  ErrorCode InPlace(Read read) {
    ByteReader in;
    KX_TRY(riff_.GetChunkData(in));
    return (this->*read)(in);
  }

  // Hands the current chunk's data to the voice, which keeps it as long as the views into it are
  // needed. One call on an outer chunk is enough for the chunks inside it, which then only use
  // Keep.
  ErrorCode Detach() { return chunks_.Detach(voice_.detached); }
  template <class View>
  ErrorCode Detach(View& view) {
    KX_TRY(Detach());
    return Keep(view);
  }
  template <class View>
  ErrorCode Keep(View& view) {
    // Nothing is copied, so this is valid only under a chunk that has been detached; otherwise the
    // view would outlast its bytes.
    view = View(chunks_.kept());
    return kOk;
  }

  // ---- Description and settings ----

  template <class Take>
  ErrorCode ReadPairs(ByteReader& in, size_t max_length, Take take) {
    mrblstring key(heap_), value(heap_);
    // Strings alternate between key and value. A key that ends exactly at the end of the chunk has
    // no value and is dropped without an error.
    while (!in.at_end()) {
      KX_TRY(UselVoice::ReadSymbols(riff_, in, key, max_length));
      if (in.at_end()) break;  // padding
      KX_TRY(UselVoice::ReadSymbols(riff_, in, value, max_length));
      KX_LOG(log(), kLogNotice, "%.*s %s=%s", KX_SV(chunks_.path()), key.CStr(), value.CStr());
      take(key, value);
    }
    return kOk;
  }

  ErrorCode ReadInformation(ByteReader& in) {
    return ReadPairs(in, kMaxInfoLength, [&](const mrblstring& key, mrblstring& value) {
      // Swap takes the text over without a copy, which is why the value is passed as changeable.
      // Other keys are logged by ReadPairs and then forgotten.
      if (key == "Version") voice_.raw_data_version.Swap(value);
      if (key == "ReductionVersion") voice_.reduction_version.Swap(value);
    });
  }

  ErrorCode ReadStatistics(ByteReader& in) {
    // Nothing is stored: the pairs only pass through the notice log in ReadPairs, though a
    // malformed one can still fail the load.
    return ReadPairs(in, kMaxStatisticLength, [](const mrblstring&, const mrblstring&) {});
  }

  ErrorCode ReadClass(u32 id, ByteReader& in) {
    switch (id) {
      case FourCC("ALPH"):
        return voice_.ReadAlphabet(riff_, in);
      case FourCC("VOIC"):
        return UselVoice::ReadSymbols(riff_, in, voice_.voicing_classes);
      case FourCC("COVO"):
        return UselVoice::ReadSymbols(riff_, in, voice_.vowel_classes);
      case FourCC("SAFE"):
        return UselVoice::ReadSymbols(riff_, in, voice_.safe_classes);
      case FourCC("PLOS"):
        return UselVoice::ReadSymbols(riff_, in, voice_.plosive_classes);
      case FourCC("SONO"):
        return UselVoice::ReadSymbols(riff_, in, voice_.sonorant_classes);
      case FourCC("DIFF"):
        return UselVoice::ReadSymbols(riff_, in, voice_.structure_characters,
                                      UselVoice::kMaxStructureCharacters);
      case FourCC("TAGA"):
        // The number of names here fixes the size that the pitch bound chunks must have.
        return ReadNameList(riff_, in, voice_.sentence_types);
      case FourCC("1BSL"):
        return ReadNameList(riff_, in, voice_.first_substitutes[Half::kLeft]);
      case FourCC("1BSR"):
        return ReadNameList(riff_, in, voice_.first_substitutes[Half::kRight]);
      case FourCC("2BSL"):
        return ReadNameList(riff_, in, voice_.second_substitutes[Half::kLeft]);
      case FourCC("2BSR"):
        return ReadNameList(riff_, in, voice_.second_substitutes[Half::kRight]);
      default:
        return chunks_.SkipUnknown();
    }
  }

  ErrorCode ReadSettings(ByteReader& in) {
    using enum VbParam;
    // A chunk with more settings than are known is refused, while a shorter one is accepted.
    if (in.size() > kVbParams * sizeof(u32)) return chunks_.Refuse();
    voice_.ReadVbParams(in);
    // Lets ReadCodebooks tell settings that were read from ones that are merely at their initial
    // values.
    has_settings_ = true;

    // Older voices lack the later settings.
    VbParams& params = voice_.params;
    // The quotient is the number of settings present, so the penalty is missing when its index is
    // not below it. Were the index 40, a chunk of 160 bytes would hold places 0 to 39 and get the
    // default, and one of 164 bytes would keep its own.
    if (in.size() / sizeof(u32) <= size_t(kKeyMismatchPenalty)) {
      params[kKeyMismatchPenalty] = kDefaultKeyMismatchPenalty;
    }
    const bool has_limits = voice_.IsOn(kGradientLimit) || voice_.IsOn(kEnergyLimit) ||
                            voice_.IsOn(kPitchJoinLimit) || voice_.IsOn(kSpectrumLimit);
    // As soon as one of the four limits is on, the file's values for all of them stand as they
    // are.
    if (!has_limits) params[kPitchJoinLimit] = params[kSpectrumLimit] = kVbParamOff;

    // A nonzero parameter overrides the file, and zero or no parameter leaves the file's value.
    // Since the voice is shared, the choice of the requester that loads it holds for every other
    // user.
    const u32 wanted_candidates = u32(params_.IntOr(kMaxCandidatesParameter, 0));
    if (wanted_candidates != 0) params[kMaxCandidates] = wanted_candidates;
    return kOk;
  }

  ErrorCode ReadGenericFeatures(ByteReader& in) { return voice_.ReadGenericFeatures(riff_, in); }

  // ---- Features ----

  ErrorCode ReadFeatures(size_t max_count, Read read_feature) {
    u32 header = 0;
    KX_TRY(chunks_.ReadHeader(header));
    // Only the low 16 bits of the header are the count. Fewer FEAT chunks than announced are
    // accepted, but under a count of 2 a third one finds nothing left and fails the load.
    size_t left = u16(header);
    if (left > max_count) return kBadVoiceData;
    return chunks_.ForEachInPlace([&](u32 id, ByteReader& in) {
      if (id != FourCC("FEAT")) return chunks_.SkipUnknown();
      return left-- > 0 ? (this->*read_feature)(in) : kBadVoiceData;
    });
  }

  ErrorCode ReadPreselFeature(ByteReader& in) {
    const u16 kind = in.U16();
    in.Skip(sizeof(u16));
    const u32 weight = in.U32();
    const u8 fuzzy_table = in.U8();
    // Initialisers in braces run from left to right, so the offset, shift and width are read in
    // the order of the file. Moving the calls would change what is parsed.
    PreselFeatureEntry entry{
        .kind = PreselKind(kind), .offset = in.U8(), .shift = in.U8(), .width = in.U8()};
    const size_t slot = voice_.presel_count;
    if (!in.Require(slot < kPreselKinds)) return kBadVoiceData;
    if (kind >= kPreselKinds) return chunks_.Refuse();
    KX_TRY(tts_kx_uselect_InitForPreselDistFunc(entry));

    ++voice_.presel_count;
    // If a kind appears twice, both entries stay in presel, but a lookup by kind finds the later
    // one.
    voice_.presel_slots[entry.kind] = i8(slot);
    voice_.presel[slot] = entry;
    voice_.presel_weights[slot] = weight;
    // Moves the file's numbers past the leading empty table: 0 becomes 1, and 255 wraps to 0,
    // which is the empty table.
    voice_.presel_fuzzy_tables[slot] = u8(fuzzy_table + 1);
    return kOk;
  }

  ErrorCode ReadTransFeature(ByteReader& in) {
    const u16 kind = in.U16();
    const u16 threshold_weight = in.U16();
    const u32 weight = in.U32();
    if (!in.ok()) return kBadVoiceData;
    if (kind >= kTransKinds) return chunks_.Refuse();
    const u8 slot = TakeTransSlot(TransKind(kind), trans_counter_);
    if (slot >= kTransSlots) return kBadVoiceData;

    // This counts features, not slots. An adjacent feature and two ordinary ones make 3 but occupy
    // slots 0, 1 and 3, so the count must not be used as a bound on slots.
    ++voice_.trans_count;
    voice_.has_trans_weights = true;
    voice_.trans_slots[TransKind(kind)] = i8(slot);
    voice_.trans_weights[slot] = weight;
    voice_.threshold_weights[slot] = threshold_weight;
    return kOk;
  }

  // ---- Cost tables ----

  ErrorCode ReadFuzzyTables() {
    u32 left = 0;
    KX_TRY(chunks_.ReadHeader(left));
    return chunks_.ForEachInPlace([&](u32 id, ByteReader& in) {
      // The index map belongs to the table read just before it, so an FTBA chunk must follow its
      // FTBL.
      if (id == FourCC("FTBA")) return voice_.fuzzy_tables.back().indexes.Assign(in.rest());
      if (id != FourCC("FTBL")) return chunks_.SkipUnknown();
      return left-- > 0 ? ReadFuzzyTable(in) : kBadVoiceData;
    });
  }

  ErrorCode ReadFuzzyTable(ByteReader& in) {
    FuzzyTable table(heap_);
    table.rows = in.U16();
    table.columns = in.U16();
    // Widened first, because two u16 values multiply as int and 65535 * 65535 would overflow it.
    // The room is then checked before the resize, so a false size cannot ask for more memory than
    // the chunk could fill.
    const size_t cells = size_t{table.rows} * table.columns;
    if (!in.RequireRoom(cells, sizeof(u16))) return kBadVoiceData;
    KX_TRY(table.costs.Resize(cells));
    // Stored row by row, as Lookup expects: in a table of 3 rows and 4 columns, target 2 and value
    // 1 are at 2 * 4 + 1 = 9.
    for (u16& cost : table.costs) cost = in.U16();
    return voice_.fuzzy_tables.Add(std::move(table));
  }

  ErrorCode ReadContextTables() {
    KX_TRY(Detach());
    return chunks_.ForEach([&](u32 id) {
      if (id != FourCC("CTXT")) return chunks_.SkipUnknown();
      if (voice_.context_tables.size() == UselVoice::kMaxSymbols) return kBadVoiceData;
      // One entry is added for each CTXT chunk, so their order in the file must be that of the
      // symbol indexes. The inner walk adds no entries, which keeps the reference to the last one
      // valid.
      KX_TRY(voice_.context_tables.Emplace());
      return chunks_.ForEach([&](u32 name) {
        ContextDistanceTable* table = ContextTableNamed(name, voice_.context_tables.back());
        return table != nullptr ? ReadContextTable(*table) : chunks_.SkipUnknown();
      });
    });
  }

  ErrorCode ReadContextTable(ContextDistanceTable& table) {
    return chunks_.ForEach([&](u32 id) {
      // A part that is absent leaves its view empty and is no error here; HasTablesFor later turns
      // down a table without rows or distances.
      if (id == FourCC("TABL")) return Keep(table.distances);
      if (id == FourCC("IDX ")) return Keep(table.rows);
      return id == FourCC("IDX2") ? Keep(table.row_starts) : chunks_.SkipUnknown();
    });
  }

  ErrorCode ReadPitchBounds(PitchBounds& bounds) {
    KX_TRY(Detach(bounds));
    // A penalty and a bound for each sentence type: 3 types need 24 bytes. With no types read yet
    // the chunk is refused, even if it is empty.
    const size_t expected = voice_.sentence_types.size() * 2 * sizeof(u32);
    return expected > 0 && chunks_.kept().size() == expected ? kOk : chunks_.Refuse();
  }

  // Any length is taken here; HasJoinTables asks for the full 100 entries only when the pitch
  // histogram feature is in use.
  ErrorCode ReadPitchJoinCosts(ByteReader& in) { return voice_.pitch_join_costs.Assign(in.rest()); }

  ErrorCode ReadCodebooks() {
    const size_t size = voice_.IsOn(VbParam::kCodebookSize) ? voice_.params[VbParam::kCodebookSize]
                                                            : Codebooks::kSmall;
    // Both the size and the layout behind CodebookTablesUsed are settings, so the chunk cannot be
    // judged before VBOP.
    if (!has_settings_ || (size != Codebooks::kSmall && size != Codebooks::kLarge)) {
      return kBadVoiceData;
    }
    KX_TRY(Detach());
    voice_.codebooks = {size, chunks_.kept()};
    // In the one-codebook layout, size 128 needs a single table of 128 * 128 = 16384 bytes. Extra
    // bytes are allowed.
    const size_t needed = voice_.CodebookTablesUsed(size) * size * size;
    return chunks_.kept().size() >= needed ? kOk : kBadVoiceData;
  }

  ErrorCode ReadThresholds(PackedArray<i16>& records) {
    KX_TRY(Detach());
    return chunks_.ForEach([&](u32 id) {
      // Both threshold chunks write this same index, so when each has one the later is kept, while
      // their records stay apart.
      if (id == FourCC("STVI")) return Keep(voice_.thresholds.first_record);
      return id == FourCC("STVA") ? Keep(records) : chunks_.SkipUnknown();
    });
  }

  ErrorCode ReadTrees(CartModel& model) {
    KX_TRY(Detach());
    // A repeated chunk replaces the trees instead of adding to them, which would shift the tree
    // numbers that the lookups use.
    model.trees.Clear();
    return chunks_.ForEach([&](u32 id) {
      if (id == FourCC("CAQF")) return Keep(model.features);
      if (id == FourCC("CAQI")) return Keep(model.first_values);
      if (id == FourCC("CAQV")) return Keep(model.values);
      return id == FourCC("CATN") ? model.trees.Emplace(chunks_.kept()) : chunks_.SkipUnknown();
    });
  }

  // ---- Units ----

  ErrorCode ReadUnitCount(ByteReader& in) {
    units().unit_count = in.U32();
    return in.ok() ? kOk : kBadVoiceData;
  }

  ErrorCode ReadRecords(UnitRecords& records) {
    KX_TRY(Detach());
    const ByteSpan bytes = chunks_.kept();
    const size_t count = units().unit_count;
    // The record size is not stored but worked out: 12000 bytes for 1000 units make records of 12.
    // The zero test must come first, as it guards the division.
    if (count == 0 || bytes.size() % count != 0) return kBadVoiceData;
    records = {bytes, bytes.size() / count};
    return kOk;
  }

  ErrorCode ReadTriphoneCache() {
    // Both halves point into this one detached chunk.
    KX_TRY(Detach());
    return chunks_.ForEach([&](u32 id) {
      if (id == FourCC("TRIL")) return ReadTriphones(units().triphones[Half::kLeft]);
      if (id == FourCC("TRIR")) return ReadTriphones(units().triphones[Half::kRight]);
      return chunks_.SkipUnknown();
    });
  }

  ErrorCode ReadTriphones(TriphoneTable& table) {
    return chunks_.ForEach([&](u32 id) {
      if (id == FourCC("HAIN")) return Keep(table.keys);
      if (id == FourCC("OFCT")) return Keep(table.offsets);
      return id == FourCC("TABL") ? Keep(table.units) : chunks_.SkipUnknown();
    });
  }

  // Members are built in this order, whatever the constructor's list says: the walker needs the
  // reader, and the rule reader needs the heap, the voice and the walker.
  Heap heap_;
  const ParamContainer& params_;
  UselVoice& voice_;
  mrblriff_reader riff_;
  ChunkWalker chunks_;
  RuleReader rules_;
  bool has_settings_ = false;
  u8 trans_counter_ = 0;
};

}  // namespace

ErrorCode LoadVoice(const ResourceBundle& owner, const ResourceBundle& requester,
                    std::string_view broker_id, UselVoice& voice) {
  // The loader is gone after this statement; the views stay valid because the voice itself holds
  // the detached data.
  const ErrorCode result = VoiceLoader(owner, requester, voice).Load(broker_id);
  if (result.Is(Reason::kOutOfMemory)) {
    Log(requester, kUselectModule).OutPublic(Event::kOutOfMemory);
  }
  return result;
}

}  // namespace kx::uselect
