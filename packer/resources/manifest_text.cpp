// Adding the optional elements to the launcher's manifest text.
#include "resources/manifest_text.h"

#include "base/messages.h"
#include "default_manifest.h"

namespace {

// Replaces the one occurrence of `anchor`; the build's manifest must have it.
void replace_once(std::string& text, const std::string& anchor, const std::string& replacement) {
  const size_t at = text.find(anchor);
  if (at == std::string::npos || text.find(anchor, at + 1) != std::string::npos) {
    fail_internal("the manifest has no single '" + anchor + "'");
  }
  text.replace(at, anchor.size(), replacement);
}

}  // namespace

std::string manifest_text(const ManifestOptions& options) {
  std::string text = kDefaultManifest;
  if (options.require_admin) {
    replace_once(text, "level=\"asInvoker\"", "level=\"requireAdministrator\"");
  }
  std::string settings;
  if (options.utf8) {
    settings +=
        "      <activeCodePage "
        "xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>\n";
  }
  if (options.dpi_aware) {
    settings +=
        "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
        "      <dpiAwareness "
        "xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>\n";
  }
  if (!settings.empty())
    replace_once(text, "    </windowsSettings>\n", settings + "    </windowsSettings>\n");
  return text;
}

std::optional<ManifestOptions> manifest_options_of(const std::string& text) {
  for (unsigned bits = 0; bits < 8; ++bits) {
    const ManifestOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    if (manifest_text(options) == text) return options;
  }
  return std::nullopt;
}
