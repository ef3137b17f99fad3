// The kit's templates, found from korvel-pack's own path.
#include "tool/template_location.h"

#include <filesystem>

#include "image/launcher_template.h"
#include "system/host_system.h"

std::string default_templates_folder() {
  const std::filesystem::path folder = host_path(own_executable_path()).parent_path();
#ifdef _WIN32
  // korvel-pack.exe lives in share/korvel-onefile/ beside the templates' folder.
  return utf8_path(folder / "templates");
#else
  // korvel-pack lives in bin/; the templates in share/korvel-onefile/templates of the same prefix.
  return utf8_path(folder.parent_path() / "share" / "korvel-onefile" / "templates");
#endif
}

std::string template_path(const std::string& folder, bool console) {
  const std::string chosen = folder.empty() ? default_templates_folder() : folder;
  return utf8_path(host_path(chosen) / (console ? kConsoleTemplateName : kGuiTemplateName));
}
