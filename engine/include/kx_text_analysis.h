/* The records that a text-analysis request delivers. */
#ifndef KX_TEXT_ANALYSIS_H
#define KX_TEXT_ANALYSIS_H

#include <stdint.h>

/* The value of a setting that the text has not changed. */
#define KX_TASETTING_NOT_SET 9999u

/* What the text has set up to some point. The engine owns these records; they last until the
 * instance analyses another text or is closed. */
typedef struct KX_TASETTINGS {
  uint32_t reference_count; /* how many KX_TAINFO records point here */
  uint32_t volume;
  uint32_t rate;
  uint32_t pitch;
  uint32_t wait_factor;
  uint32_t read_mode;
  uint32_t language_bias_weight; /* 0 when not set */
  char language_bias_name[32];
  char inserted_language[100]; /* the language of inserted user text */
  struct KX_TASETTINGS* next;
} KX_TASETTINGS;

#define KX_TAINFO_TEXTUNIT 1u
#define KX_TAINFO_BOOKMARK 2u

/* A place in the text from which synthesis can start. */
typedef struct KX_TAINFO {
  uint32_t kind;     /* KX_TAINFO_TEXTUNIT or KX_TAINFO_BOOKMARK */
  uint32_t position; /* in bytes of the analysed UTF-8 text */
  const KX_TASETTINGS* settings;
  char language[16];
} KX_TAINFO;

#endif
