#pragma once

// What native code sends the subtitle window, its two panels and the site in main: the event
// names and the payloads, members in the records' order. Nothing here reads the values: texts
// pass through as they came, the JSON texts among them as strings.

#include <string>

#include "commands/command_table.h"
#include "shell/app.h"
#include "shell/json.h"

namespace zarevo::realtime_translator {

inline constexpr const char* kSubtitleWindow = "realtime-translator";
inline constexpr const char* kLanguageWindow = "realtime-translator-language";
inline constexpr const char* kSettingsWindow = "realtime-translator-settings";

inline constexpr const char* kInitData = "onRealtimeTranslatorInitData";
inline constexpr const char* kLanguageData = "onRealtimeTranslatorLanguageData";
inline constexpr const char* kLanguageSelect = "onRealtimeTranslatorLanguageSelect";
inline constexpr const char* kSettingsData = "onRealtimeTranslatorSettingsData";
inline constexpr const char* kSettingsSelect = "onRealtimeTranslatorSettingsSelect";
inline constexpr const char* kMouseEnter = "onMouseEnterRealtimeTranslator";
inline constexpr const char* kMouseLeave = "onMouseLeaveRealtimeTranslator";
inline constexpr const char* kHealthCheck = "onAudioTranscriptHealthCheck";
inline constexpr const char* kTranscriptCommand = "onAudioTranscriptCommand";

// {status, supportedLanguageSet, selectedSourceLanguage, selectedTargetLanguage, glossaryOn}.
shell::OrderedJson init_data_payload(const ShowRealtimeTranslator& args);
// {title, items, selected}, whatever order the command reads them in.
shell::OrderedJson language_data_payload(const RealtimeTranslatorLanguageOpen& args);
// {viewType, textSize}.
shell::OrderedJson settings_select_payload(const RealtimeTranslatorSettingsSelect& args);

// The payload as pages receive it: compact, UTF-8 unescaped.
std::string payload_text(const shell::OrderedJson& payload);

// "onAudioTranscriptHealthCheck" with the bare boolean to `target`; false when the bus refused.
bool emit_audio_transcript_health_check(shell::App& app, const std::string& target, bool alive);

}  // namespace zarevo::realtime_translator
