/* The Kalimorix Prism text-to-speech engine.
 *
 *   kx_ttsInitialize          loads the engine on the application's platform services
 *   kx_ttsOpen                makes an instance: one channel of synthesis
 *   kx_ttsSetParamList        selects a voice
 *   kx_ttsSetOutDevice        names the callback that receives the speech
 *   kx_ttsProcessText2Speech  speaks, as often as needed
 *   kx_ttsClose, kx_ttsUnInitialize
 *
 * The engine starts no thread. With re-entrant locks in the install record (ICritSec, which the
 * ready-made platform does not hand out), several threads may each use an instance, and any thread
 * may stop one: docs/api.md, "Threads", says what to supply, with an example. Texts are
 * NUL-terminated unless a length goes with them.
 */
#ifndef KX_TTS_H
#define KX_TTS_H

#include "kx_platform.h"
#include "kx_text_analysis.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ----
 * The usual ones. Reading data, loading resources and the callback's answers can give others of the
 * form 0x80000000 | reason. */

#define KX_OK 0u
#define KX_E_FAILURE 0x80000000u         /* no more precise reason applies */
#define KX_E_NOT_SUPPORTED 0x80000001u   /* a component or an operation is not available */
#define KX_E_OPEN_FAILED 0x80000003u     /* the platform cannot open a data file that it has */
#define KX_E_BAD_DATA 0x80000004u        /* data are damaged, of another kind or too new */
#define KX_E_NULL_ARGUMENT 0x80000006u   /* a required pointer is null */
#define KX_E_BAD_ARGUMENT 0x80000007u    /* a bad text, parameter id or value */
#define KX_E_BAD_HANDLE 0x80000008u      /* not a handle of the kind that the call takes */
#define KX_E_NO_ROOM 0x80000009u         /* a text does not fit its field, or a list its array */
#define KX_E_OUT_OF_MEMORY 0x8000000au   /* the heap refused; the instance stays usable */
#define KX_E_NO_SUCH_MODULE 0x8000000du  /* no installed voice, component or data fits */
#define KX_E_VALUE_REFUSED 0x8000000fu   /* a parameter's value is outside its range */
#define KX_E_WRONG_STATE 0x80000011u     /* the instance is busy, or the class has instances */
#define KX_E_MISSING_MEMBER 0x80000012u  /* a record lacks its broker text or its callback */
#define KX_E_NOT_FOUND 0x80000014u       /* no such language, data file, content type or value */
#define KX_E_INCOMPATIBLE 0x80000019u    /* a dictionary or rule file of another kind */
#define KX_E_MALFORMED_TEXT 0x80000105u  /* UTF-16 input that is cut or has a lone surrogate */
#define KX_E_UNKNOWN_PHONEME 0x8000010fu /* the voice has no phoneme with this id */
#define KX_E_BAD_VERSION 0x80000300u     /* the record's version or the text format */
#define KX_E_STOPPED 0x80000807u         /* the request was stopped */
#define KX_E_NO_CALLBACK 0x80000880u     /* kx_ttsSetOutDevice has not been called */

/* ---- Handles ----
 * They are passed by value, and an all-zero one is refused with KX_E_BAD_HANDLE, as is one that has
 * been released, even when a record opened since has taken its memory. At most 4096 engines and
 * instances are open at once in a process; beyond that kx_ttsInitialize and kx_ttsOpen give
 * KX_E_OUT_OF_MEMORY. */

typedef struct KX_HCLASS {
  void* record;
  uint32_t tag;
} KX_HCLASS;

typedef struct KX_HINSTANCE {
  void* record;
  uint32_t tag;
} KX_HINSTANCE;

typedef struct KX_HRESOURCE {
  void* record;
  uint32_t tag;
} KX_HRESOURCE;

/* ---- Parameters ---- */

enum {
  /* The voice selection. What is not given is filled in from the installed voice that fits best.
   * A later list keeps the language, voice and document type unless it gives others; an empty text
   * means "any". A text that is too long is refused with KX_E_NO_ROOM. */
  KX_PARAM_LANGUAGE = 7,       /* a name of up to 63 characters, a three-letter code or "en-us" */
  KX_PARAM_LANGUAGE_CODE = 15, /* the same by the id of KX_LANGUAGE */
  KX_PARAM_VOICE = 8,          /* up to 31 characters */
  KX_PARAM_VOICE_MODEL = 19,   /* up to 31 characters */
  KX_PARAM_FREQUENCY = 1,      /* kHz: 8, 11, 16 or 22 */
  KX_PARAM_DOCUMENT_TYPE = 9,  /* up to 15 characters; "text" by default */

  /* Prosody. A list of only these four may also be set while a request runs. A value outside the
   * range given here is refused with KX_E_VALUE_REFUSED, whether the voice is loaded or not. A
   * voice that keeps the pitch of its recordings speaks at 100 whatever pitch is set, and once it
   * has spoken it refuses any other with KX_E_NOT_SUPPORTED. */
  KX_PARAM_VOLUME = 2,     /* 0 to 100; 80 by default */
  KX_PARAM_SPEECHRATE = 3, /* per cent of the voice's own, 50 to 400 */
  KX_PARAM_PITCH = 4,      /* per cent of the voice's own, 50 to 200 */
  KX_PARAM_WAITFACTOR = 5, /* the pause between sentences, 0 to 9; 1 by default */

  /* Reading the text. */
  KX_PARAM_READMODE = 6,        /* by 1 sentence (the default), 2 character, 3 word, 4 line */
  KX_PARAM_TYPE_OF_CHAR = 11,   /* KX_CHAR_...; UTF-16 unless the voice says otherwise */
  KX_PARAM_TEXTMODE = 14,       /* KX_TEXTMODE_... */
  KX_PARAM_MAXINPUTLENGTH = 18, /* characters in a sentence, 25 to 2500; 250 by default */
  KX_PARAM_EXTRAESCLANG = 22,   /* text: further languages that an escape sequence may name */
  KX_PARAM_EXTRAESCTN = 23,     /* text: further text types that an escape sequence may name */
  KX_PARAM_PROMPTLEXSIZE = 16,  /* the size of the prompt lexicon, up to 1024 */
  KX_PARAM_PROMPTLEXMSGS = 17,  /* the number of its messages */

  /* Language identification. */
  KX_PARAM_LIDSCOPE = 20,       /* KX_LIDSCOPE_... */
  KX_PARAM_LIDVOICESWITCH = 21, /* 1 changes to a voice of the language found; 0 by default */
  KX_PARAM_LIDMODE = 24,        /* KX_LIDMODE_... */
  KX_PARAM_LIDLANGUAGES = 25,   /* text: the codes of the candidates; it cannot be read back */

  KX_PARAM_MARKER_MODE = 12, /* KX_MARKERS_...; reads back as 0 or 1 */
  KX_PARAM_INITMODE = 13     /* KX_INITMODE_... */
};

enum { KX_CHAR_UTF16 = 1 /* little-endian */, KX_CHAR_UTF8 = 2 };
enum { KX_TEXTMODE_STANDARD = 1, KX_TEXTMODE_SMS = 2 };
enum { KX_LIDSCOPE_NONE = 0, KX_LIDSCOPE_USER_DEFINED = 1, KX_LIDSCOPE_MESSAGE = 2 };
enum { KX_LIDMODE_MEMORY_BIAS = 0, KX_LIDMODE_FORCED_CHOICE = 1 };
enum { KX_MARKERS_OFF = 0 /* the default */, KX_MARKERS_ON = 1, KX_MARKERS_EXTENDED = 10007 };
enum {
  /* The voice is loaded for each request and released after it. In this mode the only list that is
   * accepted is KX_PARAM_INITMODE alone. */
  KX_INITMODE_EACH_REQUEST = 3,
  KX_INITMODE_KEEP_LOADED = 12 /* the default */
};

#define KX_TEXT_SIZE 128

typedef struct KX_PARAM {
  uint32_t id; /* KX_PARAM_... */
  union {
    uint16_t number;
    char text[KX_TEXT_SIZE];
  } value;
} KX_PARAM;

/* ---- Input ---- */

enum {
  KX_FORMAT_TEXT = 0,
  KX_FORMAT_PLAIN_TEXT = 2, /* the same */
  /* These are refused with KX_E_BAD_VERSION. */
  KX_FORMAT_HTML = 1,
  KX_FORMAT_SSML = 3,
  KX_FORMAT_EMAIL = 4
};

typedef struct KX_INTEXT {
  uint32_t format;  /* KX_FORMAT_... */
  uint32_t length;  /* in bytes; not 0 */
  const void* text; /* as KX_PARAM_TYPE_OF_CHAR says; it needs no terminator */
} KX_INTEXT;

/* ---- Output ---- */

/* Marker types, each with the field of KX_MARKINFO that it fills beside the positions. */
enum {
  KX_MRK_TEXTUNIT = 1,
  KX_MRK_WORD = 2,
  KX_MRK_PHONEME = 4,     /* phoneme_id */
  KX_MRK_BOOKMARK = 8,    /* bookmark_id */
  KX_MRK_PAUSE = 16,      /* value: milliseconds */
  KX_MRK_WAITFACTOR = 32, /* value */
  KX_MRK_PROMPT = 1024,   /* text */

  /* The types from here on come only with KX_MARKERS_EXTENDED. */
  KX_MRK_EXTENDED = 0x1000,
  KX_MRK_PHONEME_QZP = 0x1000,           /* text */
  KX_MRK_MULTIWORD = 0x2000,             /* value */
  KX_MRK_TERM = 0x3000,                  /* value */
  KX_MRK_SENTENCE_BOUNDARY = 0x4000,     /* value */
  KX_MRK_ESC_SENTENCE_BOUNDARY = 0x5000, /* value */
  KX_MRK_PARAGRAPH_BOUNDARY = 0x6000,    /* value */
  KX_MRK_SET_TYPE_OF_DOCUMENT = 0x7000,  /* text */
  KX_MRK_SET_TYPE_OF_INPUT = 0x8000,     /* value */
  KX_MRK_PUT_SENTENCE_ACCENT = 0x9000,
  KX_MRK_PUT_WORD_STRESS_1 = 0xa000,
  KX_MRK_PUT_WORD_STRESS_2 = 0xb000,
  KX_MRK_SET_DOMAIN = 0xc000, /* text */
  KX_MRK_SET_DEFAULT = 0xd000,
  KX_MRK_SET_PARTOFSPEECH = 0xe000,
  KX_MRK_SET_PITCH_100 = 0xf000,    /* value */
  KX_MRK_SET_RATE_100 = 0x10000,    /* value */
  KX_MRK_SET_RATE_WPM = 0x11000,    /* value */
  KX_MRK_SET_READ_MODE = 0x12000,   /* value */
  KX_MRK_SET_SPELL_PAUSE = 0x13000, /* value */
  KX_MRK_SET_TN = 0x14000,          /* text */
  KX_MRK_SET_VOICE = 0x15000,       /* text */
  KX_MRK_SET_VOLUME_100 = 0x16000,  /* value */
  KX_MRK_SET_PHON = 0x17000,        /* text */
  KX_MRK_SET_LANG = 0x18000,        /* text */
  KX_MRK_SET_HEXA = 0x19000,        /* text */
  KX_MRK_INT_HEXA = 0x1a000,        /* text */
  KX_MRK_INT_WORD = 0x1b000,
  KX_MRK_PROSODY = 0x1c000,      /* text */
  KX_MRK_NLU = 0x1d000,          /* text */
  KX_MRK_EMPHASIS = 0x1e000,     /* text */
  KX_MRK_SET_PITCHDYN = 0x1f000, /* value */
  KX_MRK_BRK = 0x20000,          /* text */
  KX_MRK_BEGIN = 0x21000,        /* text */
  KX_MRK_END = 0x22000,          /* text */
  KX_MRK_NEW = 0x23000,          /* text */
  KX_MRK_UDCTREF = 0x24000,
  KX_MRK_REF = 0x25000
};

/* Ties a place in the speech to a place in the text. Numbers that its type does not use are 0. */
typedef struct KX_MARKINFO {
  uint32_t reserved;
  uint32_t type;            /* KX_MRK_... */
  uint32_t source_position; /* in bytes of the request's text */
  uint32_t source_length;
  uint32_t destination_position; /* in samples from the start of the request */
  uint32_t destination_length;
  uint16_t phoneme_id; /* for kx_ttsGetLipSyncInfo */
  uint32_t bookmark_id;
  uint32_t value;
  /* Written only for a type with a text. It lasts until the callback returns, or until the next
   * cooperative call. */
  const char* text;
} KX_MARKINFO;

/* The application's buffers: it states their sizes, and the engine how much it has filled. */
typedef struct KX_OUTDATA {
  uint32_t reserved;
  uint32_t pcm_size; /* in bytes, both ways */
  void* pcm;         /* mono, signed 16-bit samples */
  /* From the application the size of `markers` in bytes; from the engine the number of markers. */
  uint32_t marker_count;
  KX_MARKINFO* markers; /* may be null */
} KX_OUTDATA;

/* The engine states the sizes, and the application adds buffers of at least these sizes. */
typedef struct KX_TAIDATA {
  uint32_t text_size; /* in bytes */
  char* text;         /* UTF-8, without a terminator */
  uint32_t record_count;
  KX_TAINFO* records;
} KX_TAIDATA;

enum {
  KX_MSG_BEGINPROCESS = 1,
  KX_MSG_ENDPROCESS = 2,
  KX_MSG_OUTBUFREQ = 8,   /* fill in the KX_OUTDATA; without a PCM buffer the request stops */
  KX_MSG_OUTBUFDONE = 16, /* the KX_OUTDATA holds speech and markers; either may be empty */
  KX_MSG_STOP = 32,
  KX_MSG_PAUSE = 64,
  KX_MSG_RESUME = 128,
  KX_MSG_CONTINUE = 0x8000, /* a cooperative step that has nothing to deliver */
  KX_MSG_TAIBEGIN = 0x10000,
  KX_MSG_TAIEND = 0x20000,
  KX_MSG_TAIBUFREQ = 0x40000, /* add the buffers to the KX_TAIDATA */
  KX_MSG_TAIBUFDONE = 0x80000 /* the KX_TAIDATA holds a text unit and its records */
};

/* The value of the KX_MSG_OUTBUFDONE that ends the speech of a request. The callback receives it
 * once in every request that speaks, just before KX_MSG_ENDPROCESS, also when the request was
 * stopped or failed. */
#define KX_LAST_BUFFER 0xFFFFu

typedef struct KX_CALLBACKMSG {
  uint32_t id; /* KX_MSG_... */
  uint32_t value;
  void* data; /* a KX_OUTDATA, a KX_TAIDATA or null, as the id says */
} KX_CALLBACKMSG;

/* `context` is the last argument of kx_ttsOpen. An answer of KX_E_STOPPED stops the request. Any
 * other but KX_OK ends a synthesis with that reason; to KX_MSG_TAIBUFREQ it puts the delivery off.
 */
typedef KX_ERROR (*KX_CALLBACK)(KX_HINSTANCE instance, void* user_data, KX_CALLBACKMSG* message,
                                void* context);

typedef struct KX_OUTDEVINFO {
  void* user_data;
  KX_CALLBACK callback;
} KX_OUTDEVINFO;

/* ---- Information ---- */

typedef struct KX_LANGUAGE {
  char name[KX_TEXT_SIZE];
  char code[4];
  char version[KX_TEXT_SIZE];
  uint16_t id;
} KX_LANGUAGE;

typedef struct KX_VOICEINFO {
  char version[KX_TEXT_SIZE];
  char language[KX_TEXT_SIZE];
  char voice[KX_TEXT_SIZE];
  char age[KX_TEXT_SIZE];
  char gender[KX_TEXT_SIZE];
  uint16_t language_id;
} KX_VOICEINFO;

typedef struct KX_SPEECHDBINFO {
  char version[KX_TEXT_SIZE];
  char language[KX_TEXT_SIZE];
  char voice[KX_TEXT_SIZE];
  char voice_model[KX_TEXT_SIZE];
  uint16_t frequency; /* kHz */
  uint16_t language_id;
} KX_SPEECHDBINFO;

/* The version lines of the data that map the phonemes of one language to those of another. */
typedef struct KX_CLMINFO {
  char file_version[KX_TEXT_SIZE];
  char source_version[1024];
  char language_entry[1024];
} KX_CLMINFO;

typedef struct KX_LIPSYNC {
  int16_t mouth[8]; /* each from 0 to 256 */
  char phoneme[8];  /* in the phonetic alphabet "Q&Z+" */
} KX_LIPSYNC;

typedef struct KX_PRODUCT_VERSION {
  uint8_t major;
  uint8_t minor;
  uint8_t maintenance;
} KX_PRODUCT_VERSION;

typedef struct KX_ADDITIONAL_PRODUCT_INFO {
  uint16_t build_year;
  uint16_t build_number;
  char text[KX_TEXT_SIZE];
} KX_ADDITIONAL_PRODUCT_INFO;

typedef struct KX_FILELOG {
  const char* directory; /* null or empty for the current one */
  uint32_t max_size;     /* bytes after which the next file begins; 0 for no limit */
  uint32_t level;        /* the highest level of text lines, 1 to 6; 0 writes no file */
  const char* modules;   /* names or ids of the modules to log; null, empty or "all" for all */
} KX_FILELOG;

#ifdef __GNUC__
#pragma GCC visibility push(default)
#endif

/* ---- Life cycle ---- */

/* Loads the engine. KX_E_BAD_VERSION for a record of another version or without heap or data
 * stream, KX_E_MISSING_MEMBER for one without a broker text. */
KX_ERROR kx_ttsInitialize(const KX_INSTALL* install, KX_HCLASS* engine);

/* KX_E_WRONG_STATE while an instance is open. After a failure the handle is still valid. */
KX_ERROR kx_ttsUnInitialize(KX_HCLASS engine);

/* Makes an instance without a voice. Its memory is asked for with `heap_context`, its log is
 * written with `log_context`, and its callback receives `callback_context`. */
KX_ERROR kx_ttsOpen(KX_HCLASS engine, void* heap_context, void* log_context, KX_HINSTANCE* instance,
                    void* callback_context);

/* KX_E_WRONG_STATE during a request. With any other result the instance is gone. */
KX_ERROR kx_ttsClose(KX_HINSTANCE instance);

/* ---- Settings ----
 * Unless they say otherwise, these and the requests give KX_E_WRONG_STATE during a request. */

/* Applies the entries in order, then loads the voice that they select. The first list must name a
 * language, voice, voice model or frequency (else KX_E_WRONG_STATE); KX_E_NO_SUCH_MODULE when no
 * voice fits, KX_E_FAILURE when the voice has no pipeline for the document type. After a failure
 * the selection, init mode and text mode are as before; other entries ahead of the refused one stay
 * set. */
KX_ERROR kx_ttsSetParamList(KX_HINSTANCE instance, const KX_PARAM* params, uint16_t count);

/* Fills in the values for the entries' ids, at any time. KX_E_NOT_FOUND for one that has no value,
 * KX_E_BAD_ARGUMENT for an id that cannot be read back or a value that has no number. */
KX_ERROR kx_ttsGetParamList(KX_HINSTANCE instance, KX_PARAM* params, uint16_t count);

/* The record is copied. */
KX_ERROR kx_ttsSetOutDevice(KX_HINSTANCE instance, const KX_OUTDEVINFO* device);

/* Hands a dictionary, rule set or prompt database to the component of the loaded voice that owns
 * `content_type` (KX_E_NOT_FOUND without one). Keep `data` until the resource is unloaded. After a
 * failure the handle is all zero. */
KX_ERROR kx_ttsResourceLoad(KX_HINSTANCE instance, const char* content_type, uint32_t size,
                            const void* data, KX_HRESOURCE* resource);

/* KX_E_BAD_HANDLE when no component knows the resource. */
KX_ERROR kx_ttsResourceUnload(KX_HINSTANCE instance, KX_HRESOURCE resource);

/* ---- Requests ---- */

/* Speaks the text through the callback, and returns when all of it has been delivered:
 * KX_MSG_BEGINPROCESS, pairs of KX_MSG_OUTBUFREQ and KX_MSG_OUTBUFDONE, KX_MSG_ENDPROCESS.
 *   KX_E_BAD_HANDLE, KX_E_WRONG_STATE (a request runs), KX_E_NO_CALLBACK
 *   KX_E_BAD_ARGUMENT    no record, no text or a length of 0
 *   KX_E_BAD_VERSION     a format other than KX_FORMAT_TEXT and KX_FORMAT_PLAIN_TEXT
 *   KX_E_FAILURE         UTF-8 input that is not well-formed
 *   KX_E_MALFORMED_TEXT  UTF-16 input of an odd length or with a lone surrogate
 *   KX_E_NOT_SUPPORTED   UTF-16 input that begins with a big-endian byte-order mark
 *   KX_E_STOPPED         kx_ttsStop, a callback that answers KX_E_STOPPED, or a buffer request
 *                        answered with less than one sample
 *   KX_E_OUT_OF_MEMORY
 * and 0x80000000 | reason for a callback's other answers. With KX_INITMODE_EACH_REQUEST the voice
 * is loaded for the request, with the codes of kx_ttsSetParamList. Data that turn out to be damaged
 * only now give KX_E_BAD_DATA, and a platform lock that fails gives its own code. */
KX_ERROR kx_ttsProcessText2Speech(KX_HINSTANCE instance, const KX_INTEXT* input);

/* The same for phonemes in Windows-1252 that begin and end with "#" (else KX_E_BAD_ARGUMENT). The
 * voice must have a pipeline for phonemes, else KX_E_FAILURE. */
KX_ERROR kx_ttsProcessPhon2Speech(KX_HINSTANCE instance, const KX_INTEXT* input);

/* Speaks a UTF-8 text from the position of `records[index]` on, with that record's settings. The
 * records come from kx_ttsAnalyzeText, and markers count from that position. KX_E_BAD_ARGUMENT
 * for a position beyond the text. */
KX_ERROR kx_ttsProcessText2SpeechStartingAt(KX_HINSTANCE instance, const KX_INTEXT* input,
                                            const KX_TAINFO* records, uint32_t index);

/* Speaks in short steps, without the callback. The first call takes the text and answers
 * KX_MSG_BEGINPROCESS. Each further call takes a null `input` and the buffers with their sizes set
 * anew, and answers KX_MSG_OUTBUFDONE, KX_MSG_CONTINUE or, at the end or after a failure,
 * KX_MSG_ENDPROCESS. A call without a PCM buffer stops the request and answers KX_MSG_STOP; go on
 * calling until KX_MSG_ENDPROCESS. */
KX_ERROR kx_ttsProcessText2SpeechCooperatively(KX_HINSTANCE instance, const KX_INTEXT* input,
                                               uint32_t* message_id, KX_OUTDATA* output);

/* Finds the text units and bookmarks of a text without speaking it: KX_MSG_TAIBEGIN, pairs of
 * KX_MSG_TAIBUFREQ and KX_MSG_TAIBUFDONE, KX_MSG_TAIEND. */
KX_ERROR kx_ttsAnalyzeText(KX_HINSTANCE instance, const KX_INTEXT* input);

/* Sends KX_MSG_STOP and, unless the callback refuses, makes the running request end with
 * KX_E_STOPPED. KX_E_WRONG_STATE when no request runs or it is stopping already. It may be called
 * from another thread than the request's when the install record has locks (see the top of this
 * file); the callback then runs on that thread too, beside the request's own calls of it. */
KX_ERROR kx_ttsStop(KX_HINSTANCE instance);

/* These only send KX_MSG_PAUSE or KX_MSG_RESUME during a request, and return the callback's answer;
 * KX_E_WRONG_STATE when no request runs. Pausing is the application's work. */
KX_ERROR kx_ttsPause(KX_HINSTANCE instance);
KX_ERROR kx_ttsResume(KX_HINSTANCE instance);

/* ---- Queries ----
 * For the lists, `count` is the array's capacity and becomes the number of records that there are.
 * A null array only counts, which may give too many speech databases. An array that is too small is
 * filled, with KX_E_NO_ROOM. A language is given by its name or, with a null name, by its id; an
 * unknown one gives KX_E_NOT_FOUND. */

KX_ERROR kx_ttsGetLanguageList(KX_HCLASS engine, KX_LANGUAGE* languages, uint16_t* count);
KX_ERROR kx_ttsGetVoiceList(KX_HCLASS engine, const char* language, uint16_t language_id,
                            KX_VOICEINFO* voices, uint16_t* count);
KX_ERROR kx_ttsGetSpeechDBList(KX_HCLASS engine, const char* language, uint16_t language_id,
                               const char* voice, KX_SPEECHDBINFO* databases, uint16_t* count);

/* The language's entry on the phonetic alphabet XTS, into KX_TEXT_SIZE characters. Without one the
 * text is empty and the result KX_E_NOT_FOUND. */
KX_ERROR kx_ttsGetXtsInfo(KX_HCLASS engine, const char* language, uint16_t language_id, char* text);

/* After a failure the three texts are empty. */
KX_ERROR kx_ttsGetClmInfo(KX_HCLASS engine, const char* language, uint16_t language_id,
                          KX_CLMINFO* info);

/* The mouth position for the id of a KX_MRK_PHONEME marker. It may be called from the callback.
 * KX_E_NOT_FOUND before a voice is loaded, KX_E_UNKNOWN_PHONEME for an id that is no phoneme of the
 * voice, KX_E_VALUE_REFUSED for a phoneme without a mouth position. */
KX_ERROR kx_ttsGetLipSyncInfo(KX_HINSTANCE instance, uint16_t phoneme_id, KX_LIPSYNC* lip_sync);

/* The version of the product, and its build. */
KX_ERROR kx_ttsGetProductVersion(KX_PRODUCT_VERSION* version);
KX_ERROR kx_ttsGetAdditionalProductInfo(KX_ADDITIONAL_PRODUCT_INFO* info);

/* ---- Diagnostics ---- */

/* Starts, changes or ends the engine's log files. An instance takes its level when it is opened. A
 * null record gives KX_E_BAD_HANDLE. */
KX_ERROR kx_ttsSetFileLog(KX_HCLASS engine, const KX_FILELOG* settings);

/* Names the file for a subscriber to the tuning trace. Either text may be null; KX_E_NO_ROOM for a
 * path of more than 511 characters. */
KX_ERROR kx_ttsSetTsoLog(KX_HINSTANCE instance, const char* file_name, const char* directory);

/* The instance's resource bundle, for tools that are built with the engine's own headers. */
KX_ERROR kx_ttsGetRsrc(KX_HINSTANCE instance, const void** rsrc);

#ifdef __GNUC__
#pragma GCC visibility pop
#endif

#ifdef __cplusplus
}
#endif

#endif /* KX_TTS_H */
