// Printing --list as text and as JSON, on standard output.
#include "tool/listing.h"

#include <cstdio>
#include <vector>

#include "base/text.h"
#include "pe/pe_format.h"
#include "resources/manifest_text.h"
#include "tool/main_command.h"

namespace {

constexpr char kMissingImportLegend[] =
    "missing: neither in the payload nor one of the Windows DLLs that korvel-pack knows; a DLL that the "
    "pack took as Windows' own (--assume-system) is shown so too, as the executable does not record it\n";

std::string text_of(const std::u16string& units) {
  return utf16_to_utf8(units).value_or("(not valid UTF-16)");
}

std::string subsystem_name(uint16_t subsystem) {
  if (subsystem == kImageSubsystemWindowsGui) return "gui";
  if (subsystem == kImageSubsystemWindowsCui) return "console";
  return "other";
}

std::string dotted(const NumericVersion& version) {
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) +
         "." + std::to_string(version[3]);
}

// A JSON string: quotes, backslashes and control characters escaped, the rest as UTF-8.
std::string json_string(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string kind_name(MainProgramKind kind) {
  return kind == MainProgramKind::executable ? "executable" : "library";
}

std::string payload_id_text(const PayloadId& id) {
  char text[kPayloadIdTextLength + 1];
  format_payload_id(id.data(), text);
  return text;
}

std::string cache_text(uint32_t flags) {
  if (!(flags & KORVEL_CACHE_ENABLED)) return "off, unpacked per run";
  return flags & KORVEL_CACHE_VERIFY ? "on, every reuse verified" : "on";
}

std::string manifest_options_text(const std::optional<std::string>& manifest) {
  if (!manifest) return "no manifest";
  const std::optional<ManifestOptions> options = manifest_options_of(*manifest);
  if (!options) return "unknown (a manifest that korvel-pack does not write)";
  std::string flags;
  if (options->utf8) flags += " --utf8";
  if (options->dpi_aware) flags += " --dpi-aware";
  if (options->require_admin) flags += " --require-admin";
  return flags.empty() ? "none" : flags.substr(1);
}

// The main program's command as the launcher builds it, {APP} unexpanded.
std::string main_command_line(const ListingSummary& s) {
  std::string line = s.main_program;
  for (const std::u16string& argument : s.main_command.arguments)
    line += " " + text_of(quoted_argument(argument));
  return line;
}

// The main command's arguments and variables as JSON members after the main program's kind;
// none when it has neither, as in an executable packed without them.
std::string json_main_command(const MainCommand& command) {
  if (command.empty()) return "";
  std::string text = ", \"arguments\": [";
  for (size_t i = 0; i < command.arguments.size(); ++i)
    text += (i == 0 ? "" : ", ") + json_string(text_of(command.arguments[i]));
  text += "], \"environment\": {";
  for (size_t i = 0; i < command.variables.size(); ++i) {
    const std::u16string& variable = command.variables[i];
    const size_t equals = variable.find(u'=');
    text += (i == 0 ? "" : ", ") + json_string(text_of(variable.substr(0, equals))) + ": " +
            json_string(text_of(variable.substr(equals + 1)));
  }
  return text + "}";
}

std::string text_end(const ListingSummary& s) {
  const ExecutableFacts& e = s.executable;
  std::string text = std::to_string(s.entries) + (s.entries == 1 ? " entry, " : " entries, ") +
                     std::to_string(s.total_size) + " bytes\n";
  text += "frame: " + std::to_string(s.frame.frame_size) + " bytes, declared window " +
          std::to_string(s.frame.window_size) + " bytes, content checksum " +
          (s.frame.has_checksum ? "present" : "absent") + "\n";
  text += "directory spec: " + text_of(s.texts.directory_spec) + "\n";
  text += "version: " + text_of(s.texts.version) + "\n";
  text += "file version: " + text_of(s.texts.file_version) + "\n";
  text += "product version: " + text_of(s.texts.product_version) + "\n";
  text += "payload id: " + payload_id_text(s.payload_id) + "\n";
  text += "cache: " + cache_text(s.cache_flags) + "\n";
  text += "failure exit code: " + std::to_string(s.failure_exit_code) + "\n";
  text += "subsystem: " +
          (e.subsystem == kImageSubsystemWindowsGui ? std::string("GUI") : subsystem_name(e.subsystem)) +
          "\n";
  text += "main program: " +
          (s.main_program.empty() ? std::string("none")
           : s.main_kind == MainProgramKind::executable
               ? main_command_line(s) + " (an executable that the launcher starts as its child)"
               : main_command_line(s) + " (a library whose run_code the launcher calls)") +
          "\n";
  if (!s.main_command.variables.empty()) text += "main program's environment:\n";
  for (const std::u16string& variable : s.main_command.variables) text += "  " + text_of(variable) + "\n";
  text += "manifest options: " + manifest_options_text(e.manifest) + "\n";
  if (e.version) {
    text += "version information: file " + dotted(e.version->file_version) + ", product " +
            dotted(e.version->product_version) + "\n";
    for (const auto& [name, value] : e.version->strings)
      text += "  " + text_of(name) + ": " + text_of(value) + "\n";
  } else {
    text += "version information: none\n";
  }
  std::string icon;
  for (const IconSize& size : e.icon_sizes) {
    icon += (icon.empty() ? "" : ", ") + std::to_string(size.width) + "x" + std::to_string(size.height);
  }
  text += "icon: " + (icon.empty() ? "none" : icon) + "\n";
  // Shown only when packed with them, so that the listing of any other executable stays as it was.
  if (e.splash) {
    text += "splash: " + std::to_string(e.splash->width) + "x" + std::to_string(e.splash->height) + " " +
            e.splash->format + ", " + std::to_string(e.splash_bytes) + " bytes, " +
            (s.splash_delay == 0 ? std::string("shown at once")
                                 : "shown after " + std::to_string(s.splash_delay) + " ms of unpacking") +
            ", " +
            (s.splash_timeout == 0
                 ? std::string("no time limit")
                 : "closed " + std::to_string(s.splash_timeout) + " s after the start at the latest") +
            "\n";
  }
  if (s.window_flags & KORVEL_WINDOW_ERROR_DIALOG) text += "error dialog: on\n";
  if (!s.imports.empty()) text += "imports (file: DLL, where the loader finds it):\n";
  bool any_missing = false;
  for (const ListedImage& image : s.imports) {
    if (!image.note.empty()) text += "  " + image.file + ": " + image.note + "\n";
    if (image.note.empty() && image.imports.empty()) text += "  " + image.file + ": no imports\n";
    for (const ListedImport& dll : image.imports) {
      text += "  " + image.file + ": " + dll.dll + (dll.delay_loaded ? " (delay-loaded)" : "") + ", " +
              dll.found + "\n";
      any_missing = any_missing || dll.found == "missing";
    }
  }
  // The names a pack took as Windows' own are not stored in the executable, so a listing cannot
  // tell them from DLLs that nothing provides.
  if (any_missing) text += kMissingImportLegend;
  return text;
}

std::string json_end(const ListingSummary& s) {
  const ExecutableFacts& e = s.executable;
  std::string text = "\n  ],\n";
  text += "  \"entry_count\": " + std::to_string(s.entries) + ",\n";
  text += "  \"total_size\": " + std::to_string(s.total_size) + ",\n";
  text += "  \"frame\": {\"size\": " + std::to_string(s.frame.frame_size) +
          ", \"window\": " + std::to_string(s.frame.window_size) +
          ", \"checksum\": " + json_bool(s.frame.has_checksum) + "},\n";
  text += "  \"directory_spec\": " + json_string(text_of(s.texts.directory_spec)) + ",\n";
  text += "  \"version\": " + json_string(text_of(s.texts.version)) + ",\n";
  text += "  \"file_version\": " + json_string(text_of(s.texts.file_version)) + ",\n";
  text += "  \"product_version\": " + json_string(text_of(s.texts.product_version)) + ",\n";
  text += "  \"payload_id\": " + json_string(payload_id_text(s.payload_id)) + ",\n";
  text += "  \"cache\": {\"enabled\": " + json_bool((s.cache_flags & KORVEL_CACHE_ENABLED) != 0) +
          ", \"verify\": " + json_bool((s.cache_flags & KORVEL_CACHE_VERIFY) != 0) + "},\n";
  text += "  \"failure_exit_code\": " + std::to_string(s.failure_exit_code) + ",\n";
  text += "  \"subsystem\": " + json_string(subsystem_name(e.subsystem)) + ",\n";
  text += "  \"main_program\": " +
          (s.main_program.empty() ? std::string("null")
                                  : "{\"name\": " + json_string(s.main_program) +
                                        ", \"kind\": " + json_string(kind_name(s.main_kind)) +
                                        json_main_command(s.main_command) + "}") +
          ",\n";
  const std::optional<ManifestOptions> options =
      e.manifest ? manifest_options_of(*e.manifest) : std::optional<ManifestOptions>();
  text += "  \"manifest\": " +
          (options ? "{\"utf8\": " + json_bool(options->utf8) +
                         ", \"dpi_aware\": " + json_bool(options->dpi_aware) +
                         ", \"require_admin\": " + json_bool(options->require_admin) + "}"
                   : std::string("null")) +
          ",\n";
  if (e.version) {
    text += "  \"version_info\": {\"file_version\": " + json_string(dotted(e.version->file_version)) +
            ", \"product_version\": " + json_string(dotted(e.version->product_version)) + ", \"strings\": {";
    for (size_t i = 0; i < e.version->strings.size(); ++i) {
      text += (i == 0 ? "" : ", ") + json_string(text_of(e.version->strings[i].first)) + ": " +
              json_string(text_of(e.version->strings[i].second));
    }
    text += "}},\n";
  } else {
    text += "  \"version_info\": null,\n";
  }
  if (e.splash) {
    text += "  \"splash\": {\"format\": " + json_string(e.splash->format) +
            ", \"width\": " + std::to_string(e.splash->width) +
            ", \"height\": " + std::to_string(e.splash->height) +
            ", \"bytes\": " + std::to_string(e.splash_bytes) +
            ", \"timeout\": " + std::to_string(s.splash_timeout) +
            ", \"delay_ms\": " + std::to_string(s.splash_delay) + "},\n";
  }
  if (s.window_flags & KORVEL_WINDOW_ERROR_DIALOG) text += "  \"error_dialog\": true,\n";
  text += "  \"icon_sizes\": [";
  for (size_t i = 0; i < e.icon_sizes.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::string("{\"width\": ") + std::to_string(e.icon_sizes[i].width) +
            ", \"height\": " + std::to_string(e.icon_sizes[i].height) + "}";
  }
  text += "],\n  \"imports\": [";
  for (size_t i = 0; i < s.imports.size(); ++i) {
    const ListedImage& image = s.imports[i];
    text += std::string(i == 0 ? "" : ",") + "\n    {\"file\": " + json_string(image.file) + ", \"dlls\": [";
    for (size_t k = 0; k < image.imports.size(); ++k) {
      const ListedImport& dll = image.imports[k];
      text += (k == 0 ? "" : ", ") + std::string("{\"name\": ") + json_string(dll.dll) +
              ", \"delay_loaded\": " + json_bool(dll.delay_loaded) +
              ", \"found\": " + json_string(dll.found) + "}";
    }
    text += "]" + (image.note.empty() ? std::string() : ", \"note\": " + json_string(image.note)) + "}";
  }
  return text + (s.imports.empty() ? "" : "\n  ") + "]\n}\n";
}

}  // namespace

void print_listing_start(bool json) {
  std::fputs(json ? "{\n  \"entries\": [" : "entries (size in bytes, name):\n", stdout);
}

void print_listing_entry(bool json, uint64_t index, const std::string& name, uint64_t size) {
  const unsigned long long bytes = size;
  if (json) {
    std::printf("%s\n    {\"name\": %s, \"size\": %llu}", index == 0 ? "" : ",", json_string(name).c_str(),
                bytes);
  } else {
    std::printf("%14llu  %s\n", bytes, name.c_str());
  }
}

void print_listing_end(bool json, const ListingSummary& summary) {
  std::fputs((json ? json_end(summary) : text_end(summary)).c_str(), stdout);
}
