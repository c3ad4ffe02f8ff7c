/*
 * Turns a sentence's feature layers into tracks of parameters. LoadVStream comes first, then
 * ParamGenStart, which finds durations, leaves and voicing and generates the MSD streams, then
 * ParamGenFrames for as long as has_more_chunks holds. The stages share the table of leaves and
 * one solver, which is started anew for each trajectory. The tracks only point into values_, so a
 * chunk's spectrum lasts until the next one is generated.
 */
#include "be/parametric/select/param_gen.h"

#include "be/parametric/models/fixed_point.h"
#include "be/parametric/models/select_module.h"

namespace kx {
namespace {

using Role = ModelStream::Role;
using Generation = StreamParam::Generation;

// Zero mean and an inverse variance just below one in the solver's Q12.
constexpr Gaussian kUnitGaussian{0, 4095};
constexpr WindowGaussians kPaddingFrame{kUnitGaussian, kUnitGaussian, kUnitGaussian};

}  // namespace

ErrorCode VStream::LoadVStream(const Bet3Voice& voice) {
  DeInitVStream();
  voice_ = &voice;
  if (voice.param.frame_size <= 0) return kUnusableModel;
  KX_TRY(values_.Resize(streams().size(), values_.heap()));
  for (size_t index = 0; index < streams().size(); ++index) {
    const StreamParam& param = voice.param.streams[index];
    // Only coefficients within the stream's dimension are checked; the entries behind it are not
    // used.
    const std::span<const Generation> used =
        param.coefficients.span().first(streams()[index].dimension);
    if (std::find(used.begin(), used.end(), Generation::kUnknown) != used.end()) {
      return kUnusableModel;
    }
    tracks_[index] = {.kind = param.kind, .dimension = u32(used.size()), .values = {}};
  }
  // This span points into the object itself, which is one reason why it must not be copied.
  frames_.tracks = std::span(tracks_).first(streams().size());
  return kOk;
}

// With no phones and generated_ at zero, has_more_chunks is false, so a caller goes on to a new
// sentence.
void VStream::DeInitVStream() {
  voice_ = nullptr;
  phones_.Clear();
  generated_ = 0;
  frames_ = {};
}

// States come in order of time, and those without frames are skipped. Visitors may therefore look
// at a state's first frame, and the leaves of skipped states are neither searched nor read.
void VStream::ForEachState(size_t begin, size_t end, auto visit) const {
  for (size_t phoneme = begin; phoneme < end; ++phoneme) {
    for (size_t state = 0; state < voice_->data.state_count(); ++state) {
      const u32 frames = phones_[phoneme].state_frames[state];
      if (frames > 0) visit(phoneme, state, frames);
    }
  }
}

// The order matters: walking the states needs the durations, voicing needs the leaves, and the MSD
// streams need the frame flags.
ErrorCode VStream::ParamGenStart(const UsextractLayers& layers) {
  KX_TRY(phones_.Fill(layers.phoneme_count, {}));
  FindDurations(*voice_, layers, phones_);
  MarkChunkBreaks(voice_->param, layers, phones_);
  KX_TRY(FindLeaves(layers));
  KX_TRY(FlagVoicedFrames());
  for (size_t stream = 0; stream < streams().size(); ++stream) {
    if (streams()[stream].role == Role::kMsd) KX_TRY(GenerateMsd(stream));
  }
  return kOk;
}

ErrorCode VStream::FindLeaves(const UsextractLayers& layers) {
  // Laid out by stream, then phoneme, then state. With 10 phonemes of 5 states, stream 2, phoneme
  // 3, state 1 is at (2 * 10 + 3) * 5 + 1 = 116.
  KX_TRY(leaves_.Resize(streams().size() * phones_.size() * voice_->data.state_count()));
  for (size_t stream = 1; stream < streams().size(); ++stream) {
    ForEachState(0, phones_.size(), [&](size_t phoneme, size_t state, u32) {
      Leaf(stream, phoneme, state) = streams()[stream].trees[state].TreeSearch(layers, phoneme);
    });
  }
  return kOk;
}

ErrorCode VStream::FlagVoicedFrames() {
  size_t total_frames = 0;
  // The buffer is sized by the phones' frames but filled by their state_frames, so the two must
  // add up to the same number.
  for (const PhoneModel& phone : phones_) total_frames += phone.frames;
  KX_TRY(frame_flags_.Resize(total_frames));
  u8* flags = frame_flags_.data();
  ForEachState(0, phones_.size(), [&](size_t phoneme, size_t state, u32 frames) {
    flags = std::fill_n(flags, frames, VoicingFlags(phoneme, state));
  });
  frames_.frame_flags = frame_flags_;
  return kOk;
}

u8 VStream::VoicingFlags(size_t phoneme, size_t state) {
  u8 flags = 0;
  for (size_t stream = 0; stream < streams().size(); ++stream) {
    if (streams()[stream].role != Role::kMsd) continue;
    const StreamParam& param = voice_->param.streams[stream];
    const i32 weight = streams()[stream].msd.VoicedWeight(state, Leaf(stream, phoneme, state));
    // The threshold is brought to the weight's Q8.24 first. A weight equal to the threshold counts
    // as unvoiced.
    const bool voiced = weight > tts_kx_Q10_22_to_Q8_24(param.voicing_threshold);
    flags = u8(voiced ? flags | FrameFlag(param.kind) : flags & ~FrameFlag(param.kind));
  }
  return flags;
}

// The voiced frames are solved as one trajectory. A window that reaches beyond its run of voiced
// frames is dropped, which keeps the runs apart.
ErrorCode VStream::GenerateMsd(size_t stream) {
  const ModelStream& models = streams()[stream];
  const auto is_voiced = [flag = FrameFlag(tracks_[stream].kind)](u8 flags) {
    return (flags & flag) != 0;
  };
  Vector<i32>& values = values_[stream];
  // There is one value for each voiced frame, not for each frame, so a reader may advance in this
  // track only at flagged frames. Without voiced frames the track stays empty.
  KX_TRY(values.Resize(std::count_if(frame_flags_.begin(), frame_flags_.end(), is_voiced)));
  KX_TRY(solver_.Begin(values.size()));

  const u8 *frame = frame_flags_.begin(), *run_begin = frame, *run_end = frame;
  ForEachState(0, phones_.size(), [&](size_t phoneme, size_t state, u32 frames) {
    // `frame` moves on for unvoiced states too, to stay in step with the flags. A state's frames
    // share one flag byte, so its first frame speaks for them all.
    const u8* const first = std::exchange(frame, frame + frames);
    if (!is_voiced(*first)) return;
    if (first >= run_end) {
      run_begin = first;
      run_end = std::find_if_not(first, std::as_const(frame_flags_).end(), is_voiced);
    }
    const WindowGaussians gaussians = models.msd.FindMsdPDF(state, Leaf(stream, phoneme, state));
    for (const u8* at = first; at < frame; ++at) {
      WindowGaussians usable = gaussians;
      for (size_t window = 1; window < kWindows; ++window) {
        const auto [before, behind] = models.windows[window];
        // For a run of frames 10 to 14 and a window reaching one frame each way, frame 10 fails
        // the first test (0 < 1) and frame 14 the second (15 - 14 <= 1); 11 to 13 keep the window.
        // Window 0 is not tested, so each frame keeps its static density.
        if (size_t(at - run_begin) < before || size_t(run_end - at) <= behind) usable[window] = {};
      }
      solver_.Add(usable);
    }
  });

  solver_.mlpg2();
  for (size_t row = 0; row < values.size(); ++row) values[row] = solver_.value(row);
  tracks_[stream].values = values;
  return kOk;
}

// Call it only while has_more_chunks holds, as NextChunk takes a phoneme without checking. The
// position advances only after the spectrum has succeeded.
ErrorCode VStream::ParamGenFrames() {
  const Stretch chunk = NextChunk();
  for (size_t stream = 0; stream < streams().size(); ++stream) {
    if (streams()[stream].role == Role::kSpectrum) KX_TRY(GenerateSpectrum(stream, chunk));
  }
  generated_ = chunk.end;
  return kOk;
}

// The first phoneme is taken whatever its starts_chunk says, so a chunk is never empty of
// phonemes. With nine phonemes and breaks at 4 and 7, the chunks are 0-3, 4-6 and 7-8.
VStream::Stretch VStream::NextChunk() const {
  Stretch chunk{generated_, generated_};
  do {
    chunk.frames += phones_[chunk.end++].frames;
  } while (chunk.end < phones_.size() && !phones_[chunk.end].starts_chunk);
  return chunk;
}

// Takes whole phonemes, so it may overshoot: for a context of 20 frames, phonemes of 8, 7 and 9
// give 24. At the start of the sentence it may fall short.
VStream::Stretch VStream::ContextBefore(size_t phoneme) const {
  Stretch context{phoneme, phoneme};
  while (context.begin > 0 && context.frames < voice_->param.chunk_context) {
    context.frames += phones_[--context.begin].frames;
  }
  return context;
}

VStream::Stretch VStream::ContextFrom(size_t phoneme) const {
  Stretch context{phoneme, phoneme};
  while (context.end < phones_.size() && context.frames < voice_->param.chunk_context) {
    context.frames += phones_[context.end++].frames;
  }
  return context;
}

// Solves the chunk together with its surroundings and keeps only its own rows, so that the
// trajectory at its edges takes account of the neighbours. With padding 2, 24 frames before, 50 in
// the chunk and 21 behind, the system has 99 rows and the chunk starts at row 26.
ErrorCode VStream::GenerateSpectrum(size_t stream, const Stretch& chunk) {
  const Stretch before = ContextBefore(chunk.begin), behind = ContextFrom(chunk.end);
  const size_t padding = voice_->param.chunk_padding;
  const size_t first_row = padding + before.frames;
  const size_t dimension = streams()[stream].dimension;
  Vector<i32>& values = values_[stream];
  // The old span goes before its memory is refilled, so an empty chunk or a failure leaves an
  // empty track.
  tracks_[stream].values = {};
  if (chunk.frames == 0) return kOk;
  KX_TRY(values.Fill(chunk.frames * dimension, 0));

  for (size_t coefficient = 0; coefficient < dimension; ++coefficient) {
    // Its column keeps the zeros from Fill.
    if (voice_->param.streams[stream].coefficients[coefficient] == Generation::kOff) continue;
    KX_TRY(solver_.Begin(first_row + chunk.frames + behind.frames + padding));
    solver_.Add(kPaddingFrame, padding);
    // The three stretches adjoin, so one walk covers them all.
    ForEachState(before.begin, behind.end, [&](size_t phoneme, size_t state, u32 frames) {
      const u16 leaf = Leaf(stream, phoneme, state);
      solver_.Add(voice_->data.spectrum().FindContPDF(state, leaf, coefficient), frames);
    });
    solver_.Add(kPaddingFrame, padding);
    solver_.mlpg2();
    for (size_t row = 0; row < chunk.frames; ++row) {
      values[row * dimension + coefficient] = solver_.value(first_row + row);
    }
  }
  tracks_[stream].values = values;
  return kOk;
}

}  // namespace kx
