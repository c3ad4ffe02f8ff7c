// The language's dictionary file: words, characters, abbreviations and the front end's settings.
#pragma once

#include "datakit/byte_writer.h"

namespace kx::samples {

datakit::Bytes WriteDictionary();

}  // namespace kx::samples
