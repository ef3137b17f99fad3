// The application manifest of a packed executable: the launcher's own, which the child runs
// under too, with the elements that the manifest options add.
#pragma once
#include <optional>
#include <string>

struct ManifestOptions {
  bool utf8 = false;           // activeCodePage UTF-8: the narrow API and C runtime use UTF-8
  bool dpi_aware = false;      // dpiAwareness PerMonitorV2, with dpiAware true/pm for older systems
  bool require_admin = false;  // requestedExecutionLevel requireAdministrator instead of asInvoker
};

// Without options, exactly launcher/manifest/korvel.manifest.
std::string manifest_text(const ManifestOptions& options);

// The options whose manifest `text` is, byte for byte; nothing for any other manifest.
std::optional<ManifestOptions> manifest_options_of(const std::string& text);
