// Reading the options. Most of them become an entry of the instance's parameter list.
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace textspeak {
namespace {

// Install paths beyond this count are dropped in silence, whereas one entry too many among the
// parameters or resources fails the parse.
constexpr size_t kMaxInstallPaths = 64;
constexpr size_t kMaxPathLength = 511;
// This includes the three entries that Parse puts in first, so 13 are left for options; -M
// replaces an entry and takes none.
constexpr size_t kMaxParams = 16;
constexpr unsigned kMaxResources = 16;

// As atoi, but a number beyond the range of an int is no undefined behaviour.
long Number(const char* text) { return std::strtol(text, nullptr, 10); }

// The cast keeps the low 16 bits: 65537 arrives as 1 and -1 as 65535.
KX_PARAM NumberParam(uint32_t id, long number) {
  return {id, {.number = static_cast<uint16_t>(number)}};
}

// The path is stored even when it is too long; the false result ends the parse, and the options
// are thrown away.
bool SetPath(std::string& path, std::string_view value) {
  path = value;
  return value.size() <= kMaxPathLength;
}

class Parser {
 public:
  std::optional<Options> Parse(std::span<const char* const> words) {
    // With this init mode the first list only selects the voice; it is loaded once, afterwards.
    options_.params = {NumberParam(KX_PARAM_MARKER_MODE, KX_MARKERS_ON),
                       NumberParam(KX_PARAM_WAITFACTOR, 1),
                       NumberParam(KX_PARAM_INITMODE, KX_INITMODE_EACH_REQUEST)};
    if (words.empty()) return std::nullopt;
    // Only the second character of an option counts, so "-extra" is read as -e. A letter other
    // than e and n takes the next word as its value, even one that begins with a dash, as in "-B
    // -1"; the index moves on so that the value is not read as an option.
    for (size_t i = 0; i < words.size(); ++i) {
      if (words[i][0] != '-') return std::nullopt;
      const char letter = words[i][1];
      if (letter == 'e') {
        options_.extra_info = true;
      } else if (letter == 'n') {
        options_.no_output = true;
      } else if (++i == words.size() || !Apply(letter, words[i])) {
        return std::nullopt;
      }
    }
    if (const char* missing = WhatIsMissing()) {
      std::printf("No %s specified\n", missing);
      return std::nullopt;
    }
    return options_;
  }

 private:
  bool Apply(char letter, const char* value) {
    names_voice_ |= letter == 'v' || letter == 'l';
    switch (letter) {
      case 'I':
        return AddInstallPath(value);
      case 'i':
        return SetPath(options_.text_file, value);
      case 'o':
        return SetPath(options_.output_file, value);
      case 'b':
        return SetPath(options_.broker_file, value);
      case 'v':
        return AddText(KX_PARAM_VOICE, value);
      case 'l':
        // strtol stops where the number ends and gives 0 for a name: "-l 7" is sent as a code, "-l
        // English" as text. A number whose low 16 bits are 0, such as 65536, is sent as text too.
        return static_cast<uint16_t>(Number(value)) != 0 ? AddNumber(KX_PARAM_LANGUAGE_CODE, value)
                                                         : AddText(KX_PARAM_LANGUAGE, value);
      case 'L':
        return AddText(KX_PARAM_EXTRAESCLANG, value);
      case 'm':
        return AddText(KX_PARAM_VOICE_MODEL, value);
      case 'F':
        return AddNumber(KX_PARAM_FREQUENCY, value);
      case 'R':
        return AddNumber(KX_PARAM_SPEECHRATE, value);
      case 'V':
        return AddNumber(KX_PARAM_VOLUME, value);
      case 'P':
        return AddNumber(KX_PARAM_PITCH, value);
      case 'T':
        return AddNumber(KX_PARAM_TYPE_OF_CHAR, value);
      case 'M':
        // The marker mode must stay the first entry of the list for this to replace the right one.
        options_.params.front() = NumberParam(KX_PARAM_MARKER_MODE, Number(value));
        return true;
      case 'B':
        SetScanning(static_cast<int16_t>(Number(value)));
        return true;
      case 't':
        return SetTextFormat(Number(value));
      case 'x':
        return AddResource(value);
      default:
        return false;
    }
  }

  bool AddInstallPath(const char* path) {
    if (options_.install_paths.size() == kMaxInstallPaths) return true;
    // The pointer is kept, not a copy, so the command line has to outlive the options.
    options_.install_paths.push_back(path);
    return std::string_view(path).size() <= kMaxPathLength;
  }

  bool Add(const KX_PARAM& param) {
    options_.params.push_back(param);
    return options_.params.size() <= kMaxParams;
  }

  bool AddNumber(uint32_t id, const char* value) { return Add(NumberParam(id, Number(value))); }

  bool AddText(uint32_t id, std::string_view value) {
    // The text starts as zeros and at most KX_TEXT_SIZE - 1 characters are copied, so a
    // terminating zero remains. A longer value is refused, not cut.
    KX_PARAM param{id, {.text = {}}};
    return value.copy(param.value.text, KX_TEXT_SIZE - 1) == value.size() && Add(param);
  }

  void SetScanning(int mode) {
    // -1 is the plain scan, which is also the default without -B; 0, or a word that is no number,
    // scans and saves.
    options_.scanning = mode == -1  ? Scanning::kScan
                        : mode == 1 ? Scanning::kReadSaved
                                    : Scanning::kScanAndSave;
  }

  bool SetTextFormat(long choice) {
    options_.text_format = choice == 2 ? KX_FORMAT_SSML : KX_FORMAT_TEXT;
    if (choice == 1 || choice == 2) return true;
    std::printf("Error: Invalid Text format setting, 1: plain text, 2: SSML\n");
    return false;
  }

  bool AddResource(const std::string& value) {
    if (options_.resources.size() == kMaxResources) {
      std::printf("Error: Too many tuning resources, max is %u\n", kMaxResources);
      return false;
    }
    // The first blank splits the value, so the path may hold blanks and the type may not: "a/b my
    // file" gives "a/b" and "my file".
    const size_t blank = value.find(' ');
    if (blank == std::string::npos) {
      std::printf("Error: Invalid -x argument \"%s\", must be in \"<MIME type> <path>\" form\n",
                  value.c_str());
      return false;
    }
    options_.resources.push_back({value.substr(0, blank)});
    return blank < KX_TEXT_SIZE && SetPath(options_.resources.back().path, value.substr(blank + 1));
  }

  // Null means that nothing is missing. A path or a broker file is asked for only in the plain
  // scan; the other -B modes pass that check.
  const char* WhatIsMissing() const {
    if (options_.install_paths.empty() && options_.broker_file.empty() &&
        options_.scanning == Scanning::kScan) {
      return "install path or broker info file";
    }
    if (!names_voice_) return "language and/or voice";
    return options_.text_file.empty() ? "input text file" : nullptr;
  }

  Options options_;
  bool names_voice_ = false;
};

}  // namespace

std::optional<Options> ParseInputArgsFromArgv(std::span<const char* const> words) {
  return Parser().Parse(words);
}

void Usage(const char* program) {
  std::printf(
      "Usage: %s  [options]\n"
      "Required options:\n"
      "  -I InstallPath\n"
      "  -v Voice\n"
      "  -i TextFile\n"
      "Optional options:\n"
      "  -l Language\n"
      "  -L Extra language (for multi-lingual voices)\n"
      "  -b BrokerInfoFile\n"
      "  -m VoiceModel (e.g. lum40_155mrf22)\n"
      "  -F Frequency\n"
      "  -M MarkerEnable ( 0 | 1 )\n"
      "  -R SpeechRate\n"
      "  -V VolumeLevel\n"
      "  -P PitchLevel\n"
      "  -T CharType (1=UTF16 | 2=UTF8)\n"
      "  -t TextFormat (1=Plain Text | 2=SSML)\n"
      "  -o OutputFile\n"
      "  -x \"<MimeType> <TuningDataFile>\"\n"
      "  -B <0|1> (0=dir scan + save broker files | 1=use broker files)\n"
      "  -e (extra info)\n"
      "Example:\n"
      "  %s -I \"c:\\kx\" -v Odalie -i \"c:\\test.txt\" -o \"c:\\test.pcm\"\n",
      program, program);
}

}  // namespace textspeak
