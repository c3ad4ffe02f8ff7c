// The file is a text index, then for each diphone a track of linear-prediction filters, one for
// each mark, and their mu-law residual.
#include "samples/data/diphones/recordings.h"

#include <cmath>
#include <sstream>

#include "common/base/byte_reader.h"
#include "datakit/byte_writer.h"

namespace kx::samples {
namespace {

constexpr std::string_view kHeaderEnd = "EST_Header_End\n";
constexpr int kOrder = 16;
// A frame of a track is its time, a flag, an energy and the filter.
constexpr size_t kFilterOffset = 3;
constexpr size_t kFrameValues = kFilterOffset + kOrder;

void Require(bool condition) {
  if (!condition) throw std::runtime_error("the diphone recordings are damaged");
}

// Splits off the text header that `data` begins with.
std::string_view TakeHeader(std::string_view& data) {
  // The view is moved past the header, so what the caller reads next is the body.
  const size_t end = data.find(kHeaderEnd);
  Require(end != data.npos);
  const std::string_view header = data.substr(0, end);
  data.remove_prefix(end + kHeaderEnd.size());
  return header;
}

// Takes the first place where the key occurs. The conversion skips the blanks after it and stops
// at the first character that is not a digit, so "NumFrames 42" gives 42.
int HeaderNumber(std::string_view header, std::string_view key) {
  const size_t at = header.find(key);
  Require(at != header.npos);
  return std::stoi(std::string(header.substr(at + key.size())));
}

size_t BigEndianAt(std::string_view data, size_t offset) {
  size_t value = 0;
  // The cast to u8 matters: a char may be signed, and a byte above 127 would otherwise set all the
  // higher bits.
  for (char byte : data.substr(offset, sizeof(u32))) value = value << 8 | u8(byte);
  return value;
}

// The stored bits are inverted. Then the low four are the step, the next three the shift and the
// top one the sign. So 0xFF gives (0 + 132) - 132 = 0, and 0x00 gives -((120 + 132) * 128 - 132) =
// -32124.
float FromMuLaw(u8 stored) {
  constexpr int kBias = 132;
  const u8 code = ~stored;
  const int size = ((((code & 0xF) << 3) + kBias) << (code >> 4 & 7)) - kBias;
  return float(code & 0x80 ? -size : size);
}

std::vector<float> ReadResidual(std::string_view sound) {
  constexpr size_t kStartField = 4, kSizeField = 8;
  Require(sound.starts_with(".snd"));
  std::vector<float> residual;
  // The view runs on to the end of the whole file, so the size field is what ends this residual.
  for (char code : sound.substr(BigEndianAt(sound, kStartField), BigEndianAt(sound, kSizeField))) {
    residual.push_back(FromMuLaw(u8(code)));
  }
  return residual;
}

PackedArray<float> ReadTrack(std::string_view track) {
  // Taking the header also advances the track to its binary values, so this has to come before the
  // slice. The slice then keeps out the data that follows the last frame.
  const size_t values = HeaderNumber(TakeHeader(track), "NumFrames") * kFrameValues;
  return PackedArray<float>(AsBytes(track)).Slice(0, values);
}

double Rms(std::span<const float> samples) {
  double sum = 0;
  for (float sample : samples) sum += sample * sample;
  return std::sqrt(sum / double(samples.size()));
}

// Each filter holds from half-way to the mark before its own, to half-way to the next.
void Resynthesise(PackedArray<float> track, const std::vector<float>& residual, Diphone& diphone) {
  // The residual is copied first and filtered in place. PeriodAfter also needs the sample count
  // for the last mark, so the samples must be set before the loop.
  std::vector<float>& samples = diphone.samples = residual;
  int begin = 0;
  for (int mark = 0; mark <= diphone.last_mark(); ++mark) {
    const int after = diphone.PeriodAfter(mark);
    const int end = diphone.marks[mark] + (mark < diphone.last_mark() ? after / 2 : after);
    // Marks that are out of order or lie beyond the sound are refused here. A stretch is thus
    // never empty, which Rms needs for its division.
    Require(begin < end && end <= std::ssize(samples));
    float filter[kOrder];
    for (int k = 0; k < kOrder; ++k) filter[k] = track[mark * kFrameValues + kFilterOffset + k];
    for (int n = begin; n < end; ++n) {
      // The samples behind n are already speech, so the filter feeds on its own output: with a
      // first coefficient of 0.5 and the others 0, a residual of 100, 0, 0 becomes 100, 50, 25.
      // Near the start fewer than 16 samples lie behind, hence the bound.
      for (int k = 0; k < std::min(kOrder, n); ++k) samples[n] += filter[k] * samples[n - 1 - k];
    }
    diphone.levels.push_back(Rms(std::span(samples).subspan(begin, end - begin)));
    diphone.excitations.push_back(Rms(std::span(residual).subspan(begin, end - begin)));
    begin = end;
  }
}

Diphone ReadDiphone(std::string name, std::string_view track_data, std::string_view sound,
                    int boundary) {
  // "t_-_r" names the same phonemes as "t-r". Only this copy loses the underscores; the map's key
  // keeps them, as the inventory looks for them.
  std::erase(name, '_');
  const size_t dash = name.find('-');
  Diphone diphone;
  diphone.first = FindPhoneme(name.substr(0, dash));
  diphone.second = FindPhoneme(name.substr(dash + 1));
  diphone.boundary = boundary;
  const PackedArray<float> track = ReadTrack(track_data);
  for (size_t frame = 0; frame < track.size(); frame += kFrameValues) {
    diphone.marks.push_back(int(std::lround(track[frame] * kDiphoneHertz)));
  }
  // A track without frames fails here too, because its last mark is -1 and no boundary fits.
  Require(diphone.first && diphone.second && boundary >= 0 && boundary <= diphone.last_mark());
  Resynthesise(track, ReadResidual(sound), diphone);
  return diphone;
}

}  // namespace

Diphones ReadDiphones(const std::filesystem::path& path) {
  const datakit::Bytes file = datakit::ReadFile(path);
  std::string_view data = AsText(file);
  const int count = HeaderNumber(TakeHeader(data), "NumEntries");
  // The file's own header is already gone, so this finds the first track. The offsets in the index
  // count from there.
  const size_t index_size = data.find("EST_File");
  std::istringstream index{std::string(data.substr(0, index_size))};
  data = data.substr(index_size);

  Diphones diphones;
  for (int i = 0; i < count; ++i) {
    std::string name;
    size_t track = 0, sound = 0;
    int boundary = 0;
    Require(bool(index >> name >> track >> sound >> boundary));
    diphones.emplace(name, ReadDiphone(name, data.substr(track), data.substr(sound), boundary));
  }
  return diphones;
}

}  // namespace kx::samples
