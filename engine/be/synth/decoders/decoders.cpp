// One wrapper turns either frame decoder into a dec_I, which delivers ranges of samples.
#include "be/synth/decoders/decoders.h"

#include "be/synth/decoders/smc155mrf22.h"
#include "be/synth/decoders/smcadpcmf5.h"
#include "common/runtime/component.h"

namespace kx {
namespace {

// ---- The coders: what their headers hold, and how they decode a frame ----

class CelpCoder {
 public:
  static constexpr ModuleInfo kModule{"QSMC155MRF22", "5.0", 99, ErrorClass::kService};

  // At least the four header words must be there; the codebooks that DecoderOpen parses follow
  // them, and their length varies.
  static bool IsCoderDataSize(size_t size) { return size >= 4 * sizeof(u16); }

  ErrorCode Open(ByteReader header, CoderInfo& info) {
    // The designated initialisers run in order, so the version is read before the mode. The mask
    // keeps the mode from exceeding kMaxMode, whatever else the header word holds.
    const CoderQuery query{.coder_id = Smc155mrf22::kCoderId,
                           .version = header.U16(),
                           .mode = static_cast<u16>(header.U16() & Smc155mrf22::kMaxMode)};
    overhead_frames_ = header.U16();
    header.Skip(sizeof(u16));
    KX_TRY(Smc155mrf22::GetInfo(query, info));
    return decoder_.DecoderOpen(query.mode, header.rest());
  }

  // Frames to decode ahead of a range, so that the memories have settled when it begins.
  u32 overhead_frames() const { return overhead_frames_; }
  void Reset() { decoder_.DecoderResetMemory(); }

  ErrorCode DecodeFrame(ByteSpan coded, u32 frames_to_skip, std::span<i16> out) {
    constexpr u32 kFramesForFilterToSettle = 3;
    using Use = Smc155mrf22::FrameUse;
    // Priming leaves out the synthesis filter. With 1640 samples to skip, five frames and 40
    // samples, frames_to_skip runs 5, 4, 3, 2, 1, 0: the first three frames are primed, the next
    // two are filtered only to fill the filter's memory, and the last is delivered from sample 40.
    const Use use = frames_to_skip >= kFramesForFilterToSettle ? Use::kPriming : Use::kNormal;
    return decoder_.DecoderProcess(use, coded, out.first<celp::kFrameSamples>());
  }

 private:
  Smc155mrf22 decoder_;
  u32 overhead_frames_ = 0;
};

class AdpcmCoder {
 public:
  static constexpr ModuleInfo kModule{"QSMCADPCMF5", "5.0", 173, ErrorClass::kService};

  static bool IsCoderDataSize(size_t size) { return size == 2 * sizeof(u16); }

  ErrorCode Open(ByteReader header, CoderInfo& info) {
    return Smcadpcmf5::GetInfo(
        {.coder_id = Smcadpcmf5::kCoderId, .version = header.U16(), .mode = header.U16()}, info);
  }

  u32 overhead_frames() const { return 0; }
  void Reset() {}

  ErrorCode DecodeFrame(ByteSpan coded, u32 /*frames_to_skip*/, std::span<i16> out) {
    return Smcadpcmf5::DecoderProcess(coded, out);
  }
};

// ---- The wrapper ----

template <class Coder>
class DecoderWrapper {
 public:
  static constexpr ModuleInfo kModule = Coder::kModule;
  static constexpr u32 kTag = kModule.id;

  explicit DecoderWrapper(Heap heap) : frame_(heap) {}

  Heap heap() const { return frame_.heap(); }

  ErrorCode Open(ByteSpan coder_data) {
    if (!Coder::IsCoderDataSize(coder_data.size())) return kModule.Error(Reason::kNoRoom);
    KX_TRY(FromCoder(coder_.Open(ByteReader(coder_data), info_)));
    return kModule.Relabel(frame_.Resize(info_.pcm_bytes_per_frame / sizeof(i16)));
  }

  // Turns a sample range into the coded bytes to fetch, and sets the counters that GenDecProcess
  // works down. For samples 1000 to 1499, a delay of 40, frames of 320 samples and two overhead
  // frames, start is 1040, wanted_frame 3, first_frame 1 and end_frame 1859 / 320 = 5: four frames
  // are fetched, and 1040 - 320 = 720 samples are dropped.
  ErrorCode GenDecGetInfo(u32 first_sample, u32 sample_count, CodedRange& frames) {
    const u64 start = u64{first_sample} + info_.delay;
    const u64 wanted_frame = start / frame_.size();
    const u64 first_frame = wanted_frame - std::min<u64>(wanted_frame, coder_.overhead_frames());
    const u64 end_frame = (start + sample_count + frame_.size() - 1) / frame_.size();
    // Both results are at most this product, so one test covers the two casts. It comes before any
    // member changes, and a refused range leaves the one in progress intact.
    if (!std::in_range<u32>(end_frame * frame_bytes())) return kModule.Error(Reason::kBadArgument);

    frames = {static_cast<u32>(first_frame * frame_bytes()),
              static_cast<u32>((end_frame - first_frame) * frame_bytes())};
    to_deliver_ = sample_count;
    to_skip_ = static_cast<u32>(start - first_frame * frame_.size());
    // Samples left over from an earlier range would otherwise open this one.
    carry_ = {};
    coder_.Reset();
    return kOk;
  }

  // A call may stop with samples left in carry_, or with less than a whole frame of input, which
  // stays unconsumed for the caller to offer again. It can also succeed without producing samples
  // while frames are being skipped.
  ErrorCode GenDecProcess(ByteSpan coded, u32& bytes_consumed, std::span<i16> out,
                          u32& samples_produced) {
    bytes_consumed = 0;
    samples_produced = DeliverCarry(out);
    // When the first two conditions hold, carry_ is empty, because DeliverCarry stops only at the
    // end of the carry, of the output or of the range. So a decode never overwrites samples of
    // frame_ that are still due.
    while (to_deliver_ > 0 && samples_produced < out.size() &&
           coded.size() - bytes_consumed >= frame_bytes()) {
      KX_TRY(DecodeFrame(coded.subspan(bytes_consumed, frame_bytes())));
      bytes_consumed += frame_bytes();
      samples_produced += DeliverCarry(out.subspan(samples_produced));
    }
    return kOk;
  }

 private:
  // A coder's failure takes the wrapper's module and keeps its class.
  static ErrorCode FromCoder(ErrorCode code) {
    return code.ok() ? code : ErrorCode(kModule.id, ErrorClass::kOrdinary, code.reason());
  }

  u32 frame_bytes() const { return info_.max_frame_bytes; }

  ErrorCode DecodeFrame(ByteSpan coded) {
    const auto frame_samples = static_cast<u32>(frame_.size());
    KX_TRY(FromCoder(coder_.DecodeFrame(coded, to_skip_ / frame_samples, frame_.span())));
    const u32 skipped = std::min(to_skip_, frame_samples);
    to_skip_ -= skipped;
    carry_ = frame_.span().subspan(skipped);
    return kOk;
  }

  u32 DeliverCarry(std::span<i16> out) {
    const auto count = static_cast<u32>(std::min({carry_.size(), out.size(), size_t{to_deliver_}}));
    std::copy_n(carry_.begin(), count, out.begin());
    carry_ = carry_.subspan(count);
    to_deliver_ -= count;
    return count;
  }

  Coder coder_;
  CoderInfo info_;
  Vector<i16> frame_;
  std::span<const i16> carry_;  // the part of frame_ that has not gone out
  u32 to_deliver_ = 0;
  // Decoded samples still to drop: the overhead frames plus the offset of the range in its first
  // wanted frame, with the coder's delay counted in.
  u32 to_skip_ = 0;
};

// ---- Its table ----

template <class Wrapper>
ErrorCode Resolve(SafeHandle handle, Wrapper*& wrapper) {
  if (handle.is_null()) return Wrapper::kModule.Error(Reason::kBadHandle);
  // The caller may use the pointer only if the check on the next line succeeds.
  wrapper = FromHandle<Wrapper>(handle);
  return tts_kx_safeh_HandleCheck(handle, Wrapper::kTag, sizeof(Wrapper));
}

// Args are deduced from the type of the table entry that this is assigned to, so its reference
// parameters stay references and results reach the caller.
template <class Wrapper, auto Member, class... Args>
ErrorCode CallWrapper(SafeHandle handle, Args... args) {
  Wrapper* wrapper = nullptr;
  KX_TRY(Resolve(handle, wrapper));
  return (wrapper->*Member)(args...);
}

template <class Wrapper>
ErrorCode GenDecOpen(SafeHandle rsrc_handle, ByteSpan coder_data, SafeHandle& handle) {
  handle = kNullHandle;
  if (coder_data.data() == nullptr) return Wrapper::kModule.Error(Reason::kNullArgument);
  const ResourceBundle* rsrc = nullptr;
  KX_TRY(tts_kx_InitRsrcFunction(rsrc_handle, rsrc));
  Owned<Wrapper> wrapper;
  KX_TRY(Wrapper::kModule.Relabel(wrapper.Create(rsrc->heap, rsrc->heap)));
  KX_TRY(wrapper->Open(coder_data));
  // Only a fully opened wrapper leaves its owner; on an earlier return, handle is still null.
  handle = HandleOf(*wrapper.Release());
  return kOk;
}

template <class Wrapper>
ErrorCode GenDecClose(SafeHandle handle) {
  // Closing a null handle succeeds, whereas the calls made through CallWrapper refuse it.
  if (handle == kNullHandle) return kOk;
  Wrapper* wrapper = nullptr;
  KX_TRY(Resolve(handle, wrapper));
  // The heap is read from the wrapper before the temporary owner destroys it.
  Owned<Wrapper>(wrapper->heap(), wrapper).Reset();
  return kOk;
}

template <class Wrapper>
constexpr dec_I MakeDecoderInterface() {
  dec_I table = EmptyInterface<dec_I>();
  table.GenDecOpen = GenDecOpen<Wrapper>;
  table.ObjClose = GenDecClose<Wrapper>;
  table.GenDecGetInfo = CallWrapper<Wrapper, &Wrapper::GenDecGetInfo>;
  table.GenDecProcess = CallWrapper<Wrapper, &Wrapper::GenDecProcess>;
  return table;
}

constexpr dec_I kCelpTable = MakeDecoderInterface<DecoderWrapper<CelpCoder>>();
constexpr dec_I kAdpcmTable = MakeDecoderInterface<DecoderWrapper<AdpcmCoder>>();

}  // namespace

ErrorCode tts_kx_qsmc_155mrf22_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<CelpCoder>(kCelpTable, version, table);
}

ErrorCode tts_kx_qsmc_vssq5_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<AdpcmCoder>(kAdpcmTable, version, table);
}

}  // namespace kx
