// The output device of textspeak: the samples go to a file, the markers to the console.
#pragma once

#include "options.h"

namespace textspeak {

class Output {
 public:
  explicit Output(const Options& options) : options_(options) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { Close(); }

  // These print a line when they fail. Close also fails for an earlier write that did.
  bool Open();
  bool Close();

  KX_OUTDEVINFO device() { return {this, CbOutNotifyToFile}; }

 private:
  static constexpr size_t kBufferSamples = 2048;
  static constexpr size_t kBufferMarkers = 100;

  static KX_ERROR CbOutNotifyToFile(KX_HINSTANCE instance, void* self, KX_CALLBACKMSG* message,
                                    void* context);
  void Receive(KX_HINSTANCE instance, KX_CALLBACKMSG& message);
  void Take(KX_HINSTANCE instance, const KX_OUTDATA& data);
  bool is_verbose() const { return options_.extra_info && !options_.no_output; }
  bool is_brief() const { return !options_.extra_info && !options_.no_output; }

  const Options& options_;
  void* file_ = nullptr;
  bool write_failed_ = false;
  int16_t samples_[kBufferSamples];
  KX_MARKINFO markers_[kBufferMarkers];
};

}  // namespace textspeak
