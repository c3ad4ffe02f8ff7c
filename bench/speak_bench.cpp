// Measures a voice inside the process. scripts/bench.sh runs it.
//
//   speak_bench [--map] INSTALL_FOLDER VOICE TEXT_FILE [LOG_FOLDER] [--benchmark_... options]
//
// With --map the engine maps its data files, as an application may let it, instead of reading what
// it needs into its heap as textspeak has it do. With a log folder, the engine writes there what
// share of the time each stage took; without one, it speaks the text on several fresh instances and
// prints the mean, median and spread of each figure.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "kx_tts.h"
#include "vplatform.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each opens an instance of its own and speaks the text once, so that one request that the machine
// holds up does not decide the time to the first buffer.
constexpr int kRepetitions = 5;

void Check(KX_ERROR result, const char* what) {
  if (result == KX_OK) return;
  std::cerr << what << " failed: 0x" << std::hex << result << '\n';
  std::exit(EXIT_FAILURE);
}

// The C heap, noting the most that was in use.
struct MeasuredHeap {
  static void* Note(void* context, size_t old_size, void* block) {
    auto& heap = *static_cast<MeasuredHeap*>(context);
    heap.in_use += malloc_usable_size(block) - old_size;
    heap.peak = std::max(heap.peak, heap.in_use);
    return block;
  }

  size_t in_use = 0;
  size_t peak = 0;
};

constexpr IHeap kMeasuredHeap = {
    [](void* heap, uint32_t size) { return MeasuredHeap::Note(heap, 0, std::malloc(size)); },
    [](void* heap, uint32_t count, uint32_t size) {
      return MeasuredHeap::Note(heap, 0, std::calloc(count, size));
    },
    [](void* heap, void* block, uint32_t size) {
      const size_t old_size = malloc_usable_size(block);
      return MeasuredHeap::Note(heap, old_size, std::realloc(block, size));
    },
    [](void* heap, void* block) {
      MeasuredHeap::Note(heap, malloc_usable_size(block), nullptr);
      std::free(block);
    },
};

class Voice {
 public:
  Voice(const char* folder, const std::string& name, const char* log_folder, bool map_data) {
    const PlatformConfig config{VPLATFORM_CONFIG_VERSION, 1, &folder};
    Check(vplatform_GetInterfaces(&platform_, &config), "scanning the install");
    KX_INSTALL install = platform_;
    install.heap = &kMeasuredHeap;
    install.heap_context = &heap;
    if (map_data) install.data_mapping = &vplatform_IDataMapping;
    Check(kx_ttsInitialize(&install, &engine_), "kx_ttsInitialize");
    const KX_FILELOG reports{.directory = log_folder, .level = 2};
    if (log_folder != nullptr) Check(kx_ttsSetFileLog(engine_, &reports), "kx_ttsSetFileLog");
    Check(kx_ttsOpen(engine_, &heap, nullptr, &instance_, nullptr), "kx_ttsOpen");

    KX_PARAM param{KX_PARAM_VOICE, {.text = {}}};
    name.copy(param.value.text, sizeof param.value.text - 1);
    Check(kx_ttsSetParamList(instance_, &param, 1), "choosing the voice");
    param = {KX_PARAM_FREQUENCY};
    Check(kx_ttsGetParamList(instance_, &param, 1), "kx_ttsGetParamList");
    hertz_ =
        param.value.number % 11 == 0 ? param.value.number / 11 * 11025 : param.value.number * 1000;
    const KX_OUTDEVINFO device{this, Receive};
    Check(kx_ttsSetOutDevice(instance_, &device), "kx_ttsSetOutDevice");
  }

  ~Voice() {
    kx_ttsClose(instance_);
    kx_ttsUnInitialize(engine_);
    vplatform_ReleaseInterfaces(&platform_);
  }

  void Speak(const std::string& text) {
    const KX_INTEXT input{KX_FORMAT_TEXT, uint32_t(text.size()), text.data()};
    first_buffer.reset();
    start_ = Clock::now();
    Check(kx_ttsProcessText2Speech(instance_, &input), "speaking");
  }

  MeasuredHeap heap;
  double seconds_spoken = 0;
  std::optional<std::chrono::duration<double, std::milli>> first_buffer;

 private:
  static KX_ERROR Receive(KX_HINSTANCE, void* user_data, KX_CALLBACKMSG* message, void*) {
    auto& self = *static_cast<Voice*>(user_data);
    auto* output = static_cast<KX_OUTDATA*>(message->data);
    if (message->id == KX_MSG_OUTBUFREQ) *output = {0, sizeof self.buffer_, self.buffer_};
    if (message->id == KX_MSG_OUTBUFDONE) {
      if (!self.first_buffer) self.first_buffer = Clock::now() - self.start_;
      self.seconds_spoken += double(output->pcm_size) / sizeof(int16_t) / self.hertz_;
    }
    return KX_OK;
  }

  KX_INSTALL platform_{.version = KX_INSTALL_VERSION};
  KX_HCLASS engine_{};
  KX_HINSTANCE instance_{};
  int hertz_ = 0;
  Clock::time_point start_;
  int16_t buffer_[2048];
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const bool map_data = argc > 1 && std::string_view(argv[1]) == "--map";
  if (map_data) {
    --argc;
    ++argv;
  }
  if (argc < 4) {
    std::cerr << "usage: speak_bench [--map] INSTALL_FOLDER VOICE TEXT_FILE [LOG_FOLDER]\n";
    return EXIT_FAILURE;
  }
  const char* log_folder = argc > 4 ? argv[4] : nullptr;
  std::ostringstream text;
  text << std::ifstream(argv[3]).rdbuf();

  benchmark::RegisterBenchmark(
      argv[2],
      [&](benchmark::State& state) {
        Voice voice(argv[1], argv[2], log_folder, map_data);
        for (auto _ : state) voice.Speak(text.str());
        state.counters["speech_seconds"] = {voice.seconds_spoken, benchmark::Counter::kIsRate};
        state.counters["first_buffer_ms"] = voice.first_buffer ? voice.first_buffer->count() : 0;
        state.counters["peak_heap_bytes"] = double(voice.heap.peak);
      })
      ->Iterations(1)
      ->Repetitions(log_folder != nullptr ? 1 : kRepetitions)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
}
