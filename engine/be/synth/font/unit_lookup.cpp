// The unit-data lookup: it decodes ranges of a voice font's recording, mapping only the frames that
// they need.
#include "be/synth/font/lookups.h"
#include "be/synth/font/voice_font.h"
#include "interfaces/speech_decoder.h"

namespace kx {
namespace {

constexpr u32 kInitialCacheSamples = 22050;
constexpr size_t kMaxDecodeSamples = 0x3fffffff;

// Works on one prepared range at a time. Init or Init_II sets the decoder to a range and maps its
// frames, and each Decode then uses up some of unread_. GetDecodedData prepares ranges of its own
// and keeps the samples in a cache. Both ways share the single decoder and mapping, so a cache is
// valid only while the decoder stands exactly at the end of its decoded samples; whatever moves
// the decoder otherwise must reset cache_start_.
class LookupObject : public Component {
 public:
  static constexpr ModuleInfo kModule = kLookupModule;
  static constexpr u32 kTag = FourCC("LKUP");
  static constexpr LogScope::Lines kLogLines = LogScope::kSilent;

  explicit LookupObject(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode Open(const ResourceBundle& shared, std::string_view name) {
    // The font has to be loaded first: it names the decoder component to query and holds the coder
    // data that the decoder is opened with.
    KX_TRY(font_.Open(shared, name, [&](VoiceFont& font) { return font.Load(shared, name); }));
    KX_TRY(rsrc().broker->DataOpen(name, file_));
    const dec_I* table = nullptr;
    KX_TRY(rsrc().broker->InterfaceQuery(font_->decoder_name(), 1, nullptr, table));
    return decoder_.OpenWith(table, &dec_I::GenDecOpen, rsrc().handle(), font_->coder_data());
  }

  ErrorCode ObjClose() {
    ErrorCode result = decoder_.Close();
    // The file is closed even when closing the decoder fails, and the earlier failure is the one
    // returned.
    result.KeepFirstFailure(file_.DataClose());
    return result;
  }

  ErrorCode Init(u32 first_sample, u32 sample_count) {
    CodedRange frames;
    KX_TRY(PrepareDecoder(first_sample, sample_count, frames));
    // Frames past the end of the recording are cut off. With 1000 bytes of speech, a range of 200
    // bytes at offset 900 maps 100 here, whereas Init_II refuses it with kBadData.
    frames.length = std::min(frames.length, SpeechBytesFrom(frames.offset));
    return MapFrames(frames);
  }

  ErrorCode Init_II(u32 first_sample, u32 sample_count) {
    CodedRange frames;
    KX_TRY(PrepareDecoder(first_sample, sample_count, frames));
    if (frames.length > SpeechBytesFrom(frames.offset)) return kModule.Error(Reason::kBadData);
    // An empty range leaves unread_ unset, so a Decode after it gives kWrongState. After Init, an
    // empty range is set and Decode reaches the decoder.
    return frames.length == 0 ? kOk : MapFrames(frames);
  }

  ErrorCode DeInit() {
    unread_.reset();
    cache_start_.reset();
    return file_.is_mapped() ? file_.DataUnmap() : kOk;
  }

  ErrorCode Decode(std::span<i16> out, u32& samples_produced) {
    samples_produced = 0;
    if (out.empty()) return kOk;
    cache_start_.reset();  // the decoder no longer stands at the cache's end
    return DecodeNext(out, samples_produced);
  }

  // Serves any range of samples, decoding only what the cache lacks. If the cache starts at 1000
  // with 500 samples decoded, 300 samples from 1400 have offset 400 and need 700, so 200 more are
  // decoded.
  ErrorCode GetDecodedData(u32 first_sample, std::span<i16> out) {
    if (out.size() > kMaxDecodeSamples) return kModule.Error(Reason::kBadArgument);
    if (!CacheServes(first_sample, out.size())) KX_TRY(RestartCache(first_sample, out.size()));
    // Computed after a possible restart, which moves cache_start_ to first_sample and makes the
    // offset 0.
    const size_t offset = first_sample - *cache_start_;
    KX_TRY(ExtendCache(offset + out.size()));
    std::ranges::copy(cache_.span().subspan(offset, out.size()), out.begin());
    return kOk;
  }

  ErrorCode GetUnitData(u32 unit, UnitDataRecord& record) const {
    return font_->GetUnitData(unit, record);
  }
  ErrorCode Freq(u16& rate) const { return GiveNonZero(font_->sample_rate(), rate); }
  ErrorCode AvgSpeed(u16& speed) const { return GiveNonZero(font_->words_per_minute(), speed); }
  ErrorCode NrUnits(u32& count) const { return GiveNonZero(font_->unit_count(), count); }
  ErrorCode Fingerprint(std::span<char> text) const { return font_->Fingerprint(text); }

 private:
  template <class T>
  static ErrorCode GiveNonZero(T value, T& out) {
    // The value is stored even when it is 0 and the result is kNotSupported.
    out = value;
    return value != 0 ? kOk : kModule.Error(Reason::kNotSupported);
  }

  u32 SpeechBytesFrom(u32 offset) const {
    // The offset is capped first, so that one beyond the recording gives 0 and does not wrap
    // around.
    return font_->speech().size - std::min(offset, font_->speech().size);
  }

  ErrorCode PrepareDecoder(u32 first_sample, u32 sample_count, CodedRange& frames) {
    // Drops the old mapping and the cache's claim on the decoder. If a later step fails, unread_
    // stays unset and Decode refuses to run.
    KX_TRY(DeInit());
    return decoder_.Call(&dec_I::GenDecGetInfo, first_sample, sample_count, frames);
  }

  ErrorCode MapFrames(CodedRange frames) {
    ByteSpan bytes;
    if (frames.length > 0) {
      KX_TRY(file_.DataMap(font_->speech().position + frames.offset, frames.length, bytes));
    }
    // Set only once the mapping has succeeded. An empty span still counts as a prepared range,
    // unlike no span.
    unread_ = bytes;
    return kOk;
  }

  ErrorCode DecodeNext(std::span<i16> out, u32& samples_produced) {
    if (!unread_) return kModule.Error(Reason::kWrongState);
    if (out.size() > kMaxDecodeSamples) return kModule.Error(Reason::kBadArgument);
    u32 consumed = 0;
    const ErrorCode result =
        decoder_.Call(&dec_I::GenDecProcess, *unread_, consumed, out, samples_produced);
    // Moves on by what the decoder reports as consumed, also when it failed, so the next call goes
    // on from there.
    unread_ = unread_->subspan(consumed);
    return result;
  }

  // The request may begin inside the decoded samples or right at their end, but not leave a gap,
  // and must end within the buffer. With samples 1000 to 1499 decoded, a request at 1500 carries
  // on and one at 1501 restarts.
  bool CacheServes(u32 first_sample, size_t count) const {
    if (!cache_start_ || first_sample < *cache_start_) return false;
    const size_t offset = first_sample - *cache_start_;
    return offset <= cached_samples_ && offset + count <= cache_.size();
  }

  // The cache is made at its first use: who only calls Decode does not need it.
  ErrorCode RestartCache(u32 first_sample, size_t count) {
    // The buffer never shrinks. Its whole size is also the range prepared below, so later requests
    // can carry on without a restart.
    KX_TRY(cache_.Resize(std::max({cache_.size(), count, size_t{kInitialCacheSamples}})));
    KX_TRY(Init(first_sample, static_cast<u32>(cache_.size())));
    // Must come after Init, which resets cache_start_ by way of DeInit.
    cache_start_ = first_sample;
    cached_samples_ = 0;
    return kOk;
  }

  ErrorCode ExtendCache(size_t samples) {
    if (samples <= cached_samples_) return kOk;
    const std::span<i16> missing = cache_.span().first(samples).subspan(cached_samples_);
    u32 produced = 0;
    if (const ErrorCode result = DecodeNext(missing, produced); result.failed()) {
      // After a failure it is unknown how far the decoder got, so the next request has to restart.
      cache_start_.reset();
      return result;
    }
    // When the decoder gives fewer samples than asked, the rest is silence and counts as decoded.
    std::ranges::fill(missing.subspan(produced), 0);
    cached_samples_ = samples;
    return kOk;
  }

  SharedData<VoiceFont> font_;
  BrokerData file_;
  OwnedObject<dec_I> decoder_;
  std::optional<ByteSpan> unread_;  // of the prepared range's frames

  Vector<i16> cache_{heap()};
  std::optional<u32> cache_start_;  // set while the prepared range is the cache's
  // Decoded samples at the front of cache_; the buffer beyond them holds nothing usable yet.
  size_t cached_samples_ = 0;
};

// Only opens the form and checks its type and version, without reading chunks. When that fails,
// the error is returned and `exists` stays false.
ErrorCode CheckForDataFile(SafeHandle rsrc_handle, std::string_view name, bool& exists) {
  exists = false;
  const ResourceBundle* rsrc = nullptr;
  KX_TRY(tts_kx_InitRsrcFunction(rsrc_handle, rsrc));
  mrblriff_reader riff(*rsrc);
  KX_TRY(riff.ObjOpen(RiffSource::kBrokerQuietly, name, kVoiceFontForm, VoiceFont::kVersion));
  exists = true;
  return kOk;
}

// CheckForDataFile goes in directly, not through kSlot, because it takes a resource handle and
// needs no open lookup.
constexpr ILookup kLookupTable = [] {
  auto table = MakeLookupInterface<LookupObject, ILookup>();
  table.Init = kSlot<LookupObject, &LookupObject::Init>;
  table.Init_II = kSlot<LookupObject, &LookupObject::Init_II>;
  table.DeInit = kSlot<LookupObject, &LookupObject::DeInit>;
  table.Decode = kSlot<LookupObject, &LookupObject::Decode>;
  table.GetUnitData = kSlot<LookupObject, &LookupObject::GetUnitData>;
  table.Freq = kSlot<LookupObject, &LookupObject::Freq>;
  table.AvgSpeed = kSlot<LookupObject, &LookupObject::AvgSpeed>;
  table.NrUnits = kSlot<LookupObject, &LookupObject::NrUnits>;
  table.CheckForDataFile = CheckForDataFile;
  table.GetDecodedData = kSlot<LookupObject, &LookupObject::GetDecodedData>;
  table.Fingerprint = kSlot<LookupObject, &LookupObject::Fingerprint>;
  return table;
}();

}  // namespace

ErrorCode tts_kx_lookup_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<LookupObject>(kLookupTable, version, table);
}

}  // namespace kx
