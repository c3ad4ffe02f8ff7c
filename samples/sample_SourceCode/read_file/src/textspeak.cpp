// textspeak speaks one text file. It also shows the order in which an application calls the engine:
// each function here opens one thing, calls the next function, and releases what it has opened.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <new>
#include <string_view>
#include <vector>

#include "console.h"
#include "output.h"
#include "vfile.h"
#include "voice_lists.h"
#include "vplatform.h"

namespace textspeak {
namespace {

// What a run works on.
struct Job {
  const Options& options;
  KX_INSTALL install;
  std::string text;
  Output output{options};
};

bool ReadTextFromFile(const std::string& path, std::string& content) {
  try {
    return kx::platform::ReadWholeFile(path.c_str(), content) == KX_OK;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The resources of the option -x, from their loading to the end of the request.
class LoadedResources {
 public:
  explicit LoadedResources(KX_HINSTANCE instance) : instance_(instance) {}
  LoadedResources(const LoadedResources&) = delete;
  LoadedResources& operator=(const LoadedResources&) = delete;
  ~LoadedResources() {
    for (const Loaded& it : loaded_) {
      Report(kx_ttsResourceUnload(instance_, it.handle), "Error (kx_ttsResourceUnload ", it.path);
    }
  }

  // False when the file cannot be read. One that is empty, or that the engine refuses, is left out.
  bool Load(const TuningResource& resource) {
    Loaded& it = loaded_.emplace_back(Loaded{resource.path});
    const bool was_read = ReadTextFromFile(it.path, it.data);
    if (!was_read) PrintFileError("Can't read ", it.path);
    if (!was_read || it.data.empty() ||
        !Report(
            kx_ttsResourceLoad(instance_, resource.content_type.c_str(),
                               static_cast<uint32_t>(it.data.size()), it.data.data(), &it.handle),
            "Error (kx_ttsResourceLoad ", it.path)) {
      loaded_.pop_back();
    }
    return was_read;
  }

 private:
  struct Loaded {
    std::string path;
    std::string data;
    KX_HRESOURCE handle;
  };

  static bool Report(KX_ERROR result, const char* prefix, const std::string& path) {
    if (result == KX_OK) return true;
    OSTR_APP_Print(prefix, path);
    std::printf(") : 0x%x\n", result);
    return false;
  }

  KX_HINSTANCE instance_;
  std::list<Loaded> loaded_;  // the engine may keep pointers to the data
};

bool SetUp(Job& job, KX_HINSTANCE instance) {
  std::printf("Set TTS parameters\n");
  const std::vector<KX_PARAM>& params = job.options.params;
  const KX_PARAM load_voice{KX_PARAM_INITMODE, {.number = KX_INITMODE_KEEP_LOADED}};
  const KX_OUTDEVINFO device = job.output.device();
  return Succeeded(
             kx_ttsSetParamList(instance, params.data(), static_cast<uint16_t>(params.size())),
             "kx_ttsSetParamList") &&
         Succeeded(kx_ttsSetParamList(instance, &load_voice, 1),
                   "kx_ttsSetParamList: KX_PARAM_INITMODE") &&
         Succeeded(kx_ttsSetOutDevice(instance, &device), "kx_ttsSetOutDevice");
}

bool Speak(Job& job, KX_HINSTANCE instance) {
  LoadedResources resources(instance);
  for (const TuningResource& resource : job.options.resources) {
    if (!resources.Load(resource)) return false;
  }
  std::printf("Process\n");
  // Opened only now, so that a run that fails before it can speak leaves no empty file.
  if (!job.output.Open()) return false;
  const KX_INTEXT input{job.options.text_format, static_cast<uint32_t>(job.text.size()),
                        job.text.data()};
  return Succeeded(kx_ttsProcessText2Speech(instance, &input), "kx_ttsProcessText2Speech");
}

bool RunInstance(Job& job, KX_HCLASS engine) {
  std::printf("Create TTS instance\n");
  KX_HINSTANCE instance;
  const KX_ERROR opened =
      kx_ttsOpen(engine, job.install.heap_context, job.install.log_context, &instance, nullptr);
  if (!Succeeded(opened, "kx_ttsOpen")) return false;
  const bool ok = SetUp(job, instance) && Speak(job, instance);
  std::printf("Close TTS instance\n");
  Succeeded(kx_ttsClose(instance), "kx_ttsClose");
  return ok;
}

bool RunEngine(Job& job) {
  KX_HCLASS engine;
  if (!Succeeded(kx_ttsInitialize(&job.install, &engine), "kxdrel_ttsInitialize")) return false;
  const bool ok = (!job.options.extra_info || PrintVoiceLists(engine)) && RunInstance(job, engine);
  std::printf("Uninitialize\n");
  Succeeded(kx_ttsUnInitialize(engine), "kx_ttsUnInitialize");
  return ok;
}

bool RunOnFiles(const Options& options, const KX_INSTALL& install) {
  Job job{options, install};
  std::string broker_text;
  if (!options.broker_file.empty()) {
    if (!ReadTextFromFile(options.broker_file, broker_text)) {
      PrintFileError("Can't open ", options.broker_file);
      return false;
    }
    job.install.broker_text = broker_text.c_str();
  }
  if (!ReadTextFromFile(options.text_file, job.text) || job.text.empty()) {
    PrintFileError("Can't read input from the file ", options.text_file);
    return false;
  }
  const bool ok = RunEngine(job);
  return job.output.Close() && ok;
}

// Where -B saves the scan of the install folders, and -B 1 reads it.
constexpr const char* kSavedBrokerFile = "binbroker.txt";
constexpr const char* kSavedListFile = "filelist.txt";

// Speech written over a file that is read, the text, the broker information, a tuning resource or
// a saved scan, would cost the user that file, under whatever name it is given.
bool OutputSparesInput(const Options& options) {
  if (options.output_file.empty() || options.no_output) return true;
  std::vector<std::string_view> inputs = {options.text_file, options.broker_file};
  for (const TuningResource& resource : options.resources) inputs.push_back(resource.path);
  if (options.scanning == Scanning::kReadSaved) {
    inputs.insert(inputs.end(), {kSavedBrokerFile, kSavedListFile});
  }
  const bool overwrites = std::any_of(inputs.begin(), inputs.end(), [&](std::string_view input) {
    std::error_code missing;
    return !input.empty() && std::filesystem::equivalent(input, options.output_file, missing);
  });
  if (!overwrites) return true;
  PrintFileError("The output would overwrite the input file ", options.output_file);
  return false;
}

bool RunPlatform(const Options& options) {
  std::printf("Initialize\n");
  if (!OutputSparesInput(options)) return false;
  PlatformConfig config{.version = VPLATFORM_CONFIG_VERSION};
  if (options.scanning != Scanning::kReadSaved) {
    config.install_path_count = static_cast<uint16_t>(options.install_paths.size());
    config.install_paths = options.install_paths.data();
  }
  if (options.scanning != Scanning::kScan) {
    config.broker_file_name = kSavedBrokerFile;
    config.list_file_name = kSavedListFile;
  }
  KX_INSTALL install{.version = KX_INSTALL_VERSION};
  if (!Succeeded(vplatform_GetInterfaces(&install, &config), "vplatform_GetInterfaces")) {
    return false;
  }
  const bool ok = RunOnFiles(options, install);
  vplatform_ReleaseInterfaces(&install);
  return ok;
}

bool Run(std::span<const char* const> words) {
  if (KX_PRODUCT_VERSION it; kx_ttsGetProductVersion(&it) == KX_OK) {
    std::printf("\nKalimorix Prism v%d.%d.%d\n\n", it.major, it.minor, it.maintenance);
  }
  if (words.empty()) return false;
  const std::optional<Options> options = ParseInputArgsFromArgv(words.subspan(1));
  if (!options) Usage(words.front());
  return options && RunPlatform(*options);
}

}  // namespace
}  // namespace textspeak

int main(int argc, char* argv[]) {
  try {
    return textspeak::Run({argv, static_cast<size_t>(argc)}) ? EXIT_SUCCESS : EXIT_FAILURE;
  } catch (const std::bad_alloc&) {
    std::printf("Failed to allocate memory\n");
    return EXIT_FAILURE;
  }
}
