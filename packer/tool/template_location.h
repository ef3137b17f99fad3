// Where a pack finds its launcher template: in the folder --templates names, or in the kit's
// template folder, found from where the running korvel-pack lies.
#pragma once
#include <string>

// The kit's template folder as seen from the running korvel-pack: share/korvel-onefile/templates
// of the prefix it is installed in, so an installed or unpacked kit can be moved as a whole.
std::string default_templates_folder();

// The GUI or console template in `folder`, or in the kit's template folder when `folder` is empty.
std::string template_path(const std::string& folder, bool console);
